/*
 * Wraps an engine Table for the features. Every positioning call goes through Result, which turns
 * the engine's codes and failures into a Moved. The walks are built either on Top and Skip in the
 * current order or on the engine's raw record scans. Every write to the current record first calls
 * EndsUndo, so a hand edit of the income or expense table ends the undo of the last bulk change.
 * The amount writers at the end also serve code that holds a bare Table.
 */
#include "data/record_table.h"

#include <cassert>
#include <iterator>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/store_access.h"
#include "data/table_names.h"
#include "engine/dbf_value.h"
#include "engine/name_match.h"
#include "engine/table.h"
#include "text/amount_text.h"

namespace kpr {

std::string RecordTable::file_name() const { return table_->file_name(); }

// kRecordNumber has no tag, so nullptr here means the file's own order; an order whose tag the
// table lacks also yields nullptr.
Tag* RecordTable::TagFor(Order order) const {
  switch (order) {
    case Order::kRecordNumber: return nullptr;
    case Order::kByDate: return tags_.by_date;
    case Order::kByAccount: return tags_.by_account;
    case Order::kByNumber: return tags_.by_number;
  }
  return nullptr;
}

void RecordTable::UseOrder(Order order) {
  Tag* tag = TagFor(order);
  // Only record-number order may pass a null tag, which makes SelectTag read the file in record
  // order.
  assert(order == Order::kRecordNumber || tag != nullptr);
  table_->SelectTag(tag);
}

Moved RecordTable::Result(const Positioned& engine_result) {
  // A failed engine call is reported at end of file together with its status, so a loop that only
  // tests the position still stops; any result code other than on-record or not-exact also counts
  // as end of file.
  if (!engine_result.ok()) return {Position::kEndOfFile, engine_result.status()};
  switch (engine_result.result()) {
    case Table::kOnRecord: return {Position::kOnRecord, Status::OK()};
    case Table::kNotExact: return {Position::kNotExact, Status::OK()};
    default: return {Position::kEndOfFile, Status::OK()};
  }
}

Moved RecordTable::Top() { return Result(table_->Top()); }
Moved RecordTable::Bottom() { return Result(table_->Bottom()); }
Moved RecordTable::Skip(long n) { return Result(table_->Skip(n)); }
Moved RecordTable::Go(uint32_t recno) { return Result(table_->Go(recno)); }
Moved RecordTable::Seek(const QString& key) { return Result(table_->Seek(SeekKey(key))); }

Moved RecordTable::SeekNumber(int64_t number) {
  // Account and folder keys hold the number padded to four places, so the seek key is built the
  // same way.
  return Result(table_->Seek(SeekKey(PadNumber(number, 4))));
}

uint32_t RecordTable::RecNo() const { return table_->RecNo(); }
uint32_t RecordTable::RecCount() const { return table_->RecCount(); }
size_t RecordTable::RecordLength() const { return table_->dbf()->record_length(); }
bool RecordTable::Deleted() const { return table_->Deleted(); }

void RecordTable::EndsUndo() {
  // Only the income and expense tables, their names compared ignoring case, carry the bulk-change
  // undo; writes to any other table leave it alone.
  if (EqualNoCase(table_->name(), kIncomeTable) || EqualNoCase(table_->name(), kExpenseTable)) EndUndo(*store_);
}

Status RecordTable::Delete() {
  EndsUndo();
  KPR_RETURN_IF_ERROR(table_->Delete());
  // The store is told only after the engine's deletion mark succeeded.
  StoreAccess::MarkDeleted(*store_, table_->name());
  return Status::OK();
}
Status RecordTable::AppendBlank() {
  EndsUndo();
  return table_->AppendBlank();
}
Status RecordTable::Flush() { return table_->Flush(); }
Status RecordTable::Zap() {
  EndsUndo();
  return table_->Zap();
}

int64_t RecordTable::Long(int field) const { return table_->Long(field); }
QString RecordTable::Text(int field) const { return QString::fromStdString(table_->Text(field)); }
bool RecordTable::True(int field) const { return table_->True(field); }
Status RecordTable::SetLong(int field, int64_t value) {
  EndsUndo();
  return table_->SetLong(field, value);
}
Status RecordTable::SetLogical(int field, bool value) {
  EndsUndo();
  return table_->SetLogical(field, value);
}
Status RecordTable::SetAmount(int field, Money amount) {
  EndsUndo();
  return WriteAmount(table_, field, amount);
}
bool RecordTable::AmountFits(int field, Money amount) const {
  return AmountFitsField(table_->fields().at(static_cast<size_t>(field)), amount);
}

// Written from the last digit back (a hundred thousand amounts at a time in
// the bulk changes: no temporary strings).
std::string TwoDecimalText(Money amount) {
  const qint64 cents = amount.cents();
  // The magnitude is taken in unsigned arithmetic, so even the most negative cents value negates
  // without overflow. Example: -123450 cents gives rest 123450; the loop writes 0 and 5 from the
  // back, then '.', then 1234, then '-', giving "-1234.50".
  quint64 rest = cents < 0 ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
  // 24 bytes hold the 19 digits of any 64-bit cents magnitude plus the point and the sign.
  char text[24];
  char* p = std::end(text);
  for (int i = 0; i < 2; ++i, rest /= 10) *--p = static_cast<char>('0' + rest % 10);
  *--p = '.';
  // A do-while so that at least one whole digit is written: 5 cents gives "0.05".
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (cents < 0) *--p = '-';
  return std::string(p, std::end(text));
}

Status WriteAmount(Table* t, int field, Money amount) {
  // Only a field with exactly two decimals takes the exact text; any other goes through the double
  // and the engine's number formatting.
  if (t->fields().at(static_cast<size_t>(field)).decimals != 2) {
    return t->SetDouble(field, amount.ToDouble());
  }
  return t->SetText(field, TwoDecimalText(amount));
}

bool AmountFitsField(const DbfField& f, Money amount) {
  if (f.decimals != 2) {
    std::string text;
    return FormatNumberText(amount.ToDouble(), f.width, f.decimals, &text);
  }
  // For two decimals the fit test compares the length of the very text WriteAmount would store
  // with the field's width.
  return TwoDecimalText(amount).size() <= f.width;
}

Status RecordTable::ForEach(const std::function<bool()>& visit) {
  // Top, then Skip(1) in the current order; an empty table returns OK at once without calling
  // visit.
  for (Moved m = Top();; m = Skip(1)) {
    if (!m.ok()) return m.status;
    if (m.position == Position::kEndOfFile || !visit()) return Status::OK();
  }
}

Status RecordTable::ForEachLive(const std::function<bool()>& visit) {
  // A deleted record answers true without calling visit, so it is passed over and the walk goes
  // on.
  return ForEach([&] { return table_->Deleted() || visit(); });
}

Status RecordTable::ChangeEach(const std::function<Status()>& change) {
  UseOrder(Order::kRecordNumber);
  Status failed;
  // ForEach returns OK when visit stops it, so the failing change is kept in failed and returned
  // afterwards; a positioning failure is returned first.
  KPR_RETURN_IF_ERROR(ForEach([&] {
    failed = change();
    return failed.ok();
  }));
  return failed;
}

Status RecordTable::ScanLive(const std::function<void(const ScannedRecord&)>& visit) {
  const std::vector<DbfField>* fields = &table_->fields();
  return table_->ScanRecords([&](uint32_t recno, const char* bytes) {
    // A '*' in the first byte is the deletion mark; every other record is visited. The field list
    // is taken once for all records.
    if (bytes[0] != '*') visit(ScannedRecord(fields, recno, bytes));
    return true;
  });
}

Status RecordTable::ScanLiveWhile(const std::function<bool(const ScannedRecord&)>& visit) {
  const std::vector<DbfField>* fields = &table_->fields();
  return table_->ScanRecords([&](uint32_t recno, const char* bytes) {
    // Deleted records answer true so the scan goes on; only visit's false ends it early.
    return bytes[0] == '*' || visit(ScannedRecord(fields, recno, bytes));
  });
}

Status RecordTable::ScanListedLive(const std::vector<uint32_t>& recnos,
                                   const std::function<bool(const ScannedRecord&)>& visit) {
  const std::vector<DbfField>* fields = &table_->fields();
  return table_->ReadListed(recnos, [&](uint32_t recno, const char* bytes) {
    return bytes[0] == '*' || visit(ScannedRecord(fields, recno, bytes));
  });
}

Status RecordTable::OrderedRecNos(std::vector<uint32_t>* out) { return table_->OrderedRecNos(out); }

Status RecordTable::KeyRangeRecNos(std::string_view low, std::string_view high, size_t limit,
                                   std::vector<uint32_t>* out, bool* more) {
  return table_->KeyRangeRecNos(low, high, limit, out, more);
}

Status RecordTable::Close() { return store_->CloseTable(table_); }

}  // namespace kpr
