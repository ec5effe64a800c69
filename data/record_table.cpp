#include "data/record_table.h"

#include <cassert>

#include "data/data_store.h"
#include "engine/table.h"
#include "text/amount_text.h"

namespace kpr {

std::string RecordTable::file_name() const { return table_->file_name(); }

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
  assert(order == Order::kRecordNumber || tag != nullptr);
  table_->SelectTag(tag);
}

Position RecordTable::Result(int engine_result) {
  store_->LastResult = engine_result;
  switch (engine_result) {
    case Table::kOnRecord: return Position::kOnRecord;
    case Table::kNotExact: return Position::kNotExact;
    default: return Position::kEndOfFile;
  }
}

Position RecordTable::Top() { return Result(table_->Top()); }
Position RecordTable::Bottom() { return Result(table_->Bottom()); }
Position RecordTable::Skip(long n) { return Result(table_->Skip(n)); }
Position RecordTable::Go(uint32_t recno) { return Result(table_->Go(recno)); }
Position RecordTable::Seek(const QString& key) { return Result(table_->Seek(SeekKey(key))); }

Position RecordTable::SeekNumber(int64_t number) {
  return Result(table_->Seek(SeekKey(PadNumber(number, 4))));
}

uint32_t RecordTable::RecNo() const { return table_->RecNo(); }
uint32_t RecordTable::RecCount() const { return table_->RecCount(); }
bool RecordTable::Deleted() const { return table_->Deleted(); }

Status RecordTable::Delete() { return table_->Delete(); }
Status RecordTable::AppendBlank() { return table_->AppendBlank(); }
Status RecordTable::Flush() { return table_->Flush(); }
Status RecordTable::Zap() { return table_->Zap(); }

int64_t RecordTable::Long(int field) const { return table_->Long(field); }
QString RecordTable::Text(int field) const { return QString::fromStdString(table_->Text(field)); }
bool RecordTable::True(int field) const { return table_->True(field); }
Status RecordTable::SetLong(int field, int64_t value) { return table_->SetLong(field, value); }

void RecordTable::ForEach(const std::function<bool()>& visit) {
  Engine& engine = store_->engine();
  Position p = Top();
  engine.ExitTest();
  while (p != Position::kEndOfFile) {
    if (!visit()) return;
    p = Skip(1);
    engine.ExitTest();
  }
}

void RecordTable::ForEachLive(const std::function<bool()>& visit) {
  ForEach([&] { return table_->Deleted() || visit(); });
}

void RecordTable::ChangeEach(const std::function<Status()>& change) {
  UseOrder(Order::kRecordNumber);
  ForEach([&] {
    store_->ExitOnFailure(change());
    return true;
  });
}

void RecordTable::ScanLive(const std::function<void(const ScannedRecord&)>& visit) {
  const std::vector<DbfField>* fields = &table_->fields();
  store_->ExitOnFailure(table_->ScanRecords([&](uint32_t recno, const char* bytes) {
    if (bytes[0] != '*') visit(ScannedRecord(fields, recno, bytes));
    return true;
  }));
}

Status RecordTable::OrderedRecNos(std::vector<uint32_t>* out) { return table_->OrderedRecNos(out); }

void RecordTable::Close() { store_->CloseTable(table_); }

}  // namespace kpr
