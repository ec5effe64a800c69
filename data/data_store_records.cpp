// DataStore's records: read from the current record of their table, and
// assigned back to it (all fields or none) when stored.
#include <functional>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/scanned_record.h"
#include "text/clock.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// QString's std::string conversions use UTF-8 in both directions.
std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Logical fields hold one letter, T or F. The Assign and Store routines write them through this.
const char* Logical(bool v) { return v ? "T" : "F"; }

// An amount field read exactly, as a scan reads it.
Money AmountAt(const Table* t, int field) { return AmountFromFieldText(t->RawText(field)); }

}  // namespace

// Fields are read from inc5's current record through the field numbers in inc_f_. The date text
// goes through YmdToDate, and the amount is parsed from its raw field text so no rounding creeps
// in.
IncomeRecord DataStore::LoadIncome() const {
  const Table* t = inc5;
  IncomeRecord r;
  r.IncAcc = static_cast<int>(t->Long(inc_f_.IncAcc));
  r.IncDate = YmdToDate(FromUtf8(t->Text(inc_f_.IncDate)));
  r.IncDesc = FromUtf8(t->Text(inc_f_.IncDesc));
  r.IncAmt = AmountAt(t, inc_f_.IncAmt);
  r.FolNo = static_cast<int>(t->Long(inc_f_.FolNo));
  r.IncImp = t->True(inc_f_.IncImp);
  r.Archive = t->True(inc_f_.Archive);
  return r;
}

ExpenseRecord DataStore::LoadExpense() const {
  const Table* t = exp5;
  ExpenseRecord r;
  r.ExpDate = YmdToDate(FromUtf8(t->Text(exp_f_.ExpDate)));
  r.CheckNo = static_cast<int32_t>(t->Long(exp_f_.CheckNo));
  r.AccNo = static_cast<int>(t->Long(exp_f_.AccNo));
  r.FolNo = static_cast<int>(t->Long(exp_f_.FolNo));
  r.PayTo = FromUtf8(t->Text(exp_f_.PayTo));
  r.Amount = AmountAt(t, exp_f_.Amount);
  r.EMemo = FromUtf8(t->Text(exp_f_.EMemo));
  r.Archive = t->True(exp_f_.Archive);
  return r;
}

// This serves both charts: acc with acc_f_ for expense accounts, and acci with acci_f_ for income
// accounts.
static AccountRecord LoadAccount(const Table* t, const DataStore::AccountFields& f) {
  AccountRecord r;
  r.AccNo = static_cast<int>(t->Long(f.AccNo));
  r.AcDesc = FromUtf8(t->Text(f.AcDesc));
  r.AcDed = t->True(f.AcDed);
  return r;
}

AccountRecord DataStore::LoadExpenseAccount() const { return LoadAccount(acc, acc_f_); }

AccountRecord DataStore::LoadIncomeAccount() const { return LoadAccount(acci, acci_f_); }

FolderRecord DataStore::LoadFolder() const {
  FolderRecord r;
  r.FolNo = static_cast<int>(folder->Long(fol_f_.FolNo));
  r.FolName = FromUtf8(folder->Text(fol_f_.FolName));
  return r;
}

SettingsRecord DataStore::LoadSettings() const {
  SettingsRecord r;
  r.UName = FromUtf8(kpr1->Text(set_f_.UName));
  r.FyMonth = static_cast<int>(kpr1->Long(set_f_.FyMonth));
  r.FyDay = static_cast<int>(kpr1->Long(set_f_.FyDay));
  r.FontName = FromUtf8(kpr1->Text(set_f_.FontName));
  r.FontSize = static_cast<int>(kpr1->Long(set_f_.FontSize));
  return r;
}

// All or nothing: a refused assignment takes back the ones before it.
Status DataStore::Finish(Table* table, const std::string& before, Status s) {
  // On success nothing is restored, and the caller receives the status of the first field that
  // failed, unchanged.
  if (!s.ok()) table->RestoreImage(before);
  return s;
}

Status DataStore::StoreIncome(const IncomeRecord& income) {
  // EndUndo runs before any field is touched. The date text is built before AssignIncome takes its
  // before-image.
  EndUndo(*this);
  return AssignIncome(income, Utf8(DateToYmd(income.IncDate)));  // may throw: nothing assigned yet
}

Status DataStore::IncomeImages(const IncomeRecord& shared, const std::vector<IncomeLine>& lines,
                               std::string* images) {
  // With no lines the result is OK and images stays empty. Otherwise each line adds exactly
  // record_length bytes: three lines of a 120-byte record give 360 bytes.
  images->clear();
  if (lines.empty()) return Status::OK();
  Table* t = inc5;
  images->reserve(lines.size() * t->dbf()->record_length());
  // The records are composed on a scratch image of record_length blanks that is handed to Compose.
  std::string image(t->dbf()->record_length(), ' ');
  return t->Compose(&image, [&] {
    // The shared fields are assigned once, with the first line's date. The loop then rewrites only
    // date, description and amount, so every other field carries over from one line's image to the
    // next.
    Status s = AssignIncome(shared, lines.front().ymd);
    for (const IncomeLine& line : lines) {
      if (s.ok()) s = t->SetText(inc_f_.IncDate, line.ymd);
      if (s.ok()) s = t->SetText(inc_f_.IncDesc, line.description);
      if (s.ok()) s = WriteAmount(t, inc_f_.IncAmt, line.amount);
      if (!s.ok()) break;
      images->append(t->image());
    }
    // A failure part way leaves no images behind, so the caller gets every line or none.
    if (!s.ok()) images->clear();
    return s;
  });
}

Status DataStore::AssignIncome(const IncomeRecord& r, const std::string& date) {
  Table* t = inc5;
  // The before-image is taken ahead of the first Set call, so Finish can put the whole record
  // back.
  const std::string before = t->image();
  Status s = t->SetLong(inc_f_.IncAcc, r.IncAcc);
  if (s.ok()) s = t->SetText(inc_f_.IncImp, Logical(r.IncImp));
  if (s.ok()) s = t->SetText(inc_f_.IncDate, date);
  if (s.ok()) s = t->SetText(inc_f_.IncDesc, Utf8(r.IncDesc));
  if (s.ok()) s = WriteAmount(t, inc_f_.IncAmt, r.IncAmt);
  if (s.ok()) s = t->SetLong(inc_f_.FolNo, r.FolNo);
  if (s.ok()) s = t->SetText(inc_f_.Archive, Logical(r.Archive));
  return Finish(t, before, s);
}

// Whole records of table t, composed one after another into *images by
// assign(i) for i from 0 to n (all or none).
static Status ComposeImages(Table* t, size_t n, const std::function<Status(size_t)>& assign,
                            std::string* images) {
  images->clear();
  images->reserve(n * t->dbf()->record_length());
  std::string image(t->dbf()->record_length(), ' ');
  return t->Compose(&image, [&] {
    Status s;
    // The loop stops at the first assign that fails. Because each success appends one whole
    // record, image k starts at k * record_length.
    for (size_t i = 0; i < n && s.ok(); ++i) {
      s = assign(i);
      if (s.ok()) images->append(t->image());
    }
    if (!s.ok()) images->clear();
    return s;
  });
}

Status DataStore::IncomeRecordImages(const std::vector<IncomeRecord>& records, std::string* images) {
  // The century window's year, taken once: the clock reads the time zone.
  const int this_year = Clock::Today().year();
  return ComposeImages(inc5, records.size(), [&](size_t i) {
    // The date goes through the two-argument DateToYmd, with the year fixed for the whole batch.
    return AssignIncome(records[i], DateToYmd(records[i].IncDate.date(), this_year));
  }, images);
}

Status DataStore::ExpenseRecordImages(const std::vector<ExpenseRecord>& records, std::string* images) {
  const int this_year = Clock::Today().year();
  return ComposeImages(exp5, records.size(), [&](size_t i) {
    return AssignExpense(records[i], DateToYmd(records[i].ExpDate.date(), this_year));
  }, images);
}

Status DataStore::StoreExpense(const ExpenseRecord& r) {
  // This mirrors StoreIncome: undo ends first, then the date text is built before any field is
  // assigned.
  EndUndo(*this);
  return AssignExpense(r, Utf8(DateToYmd(r.ExpDate)));  // may throw: nothing assigned yet
}

Status DataStore::AssignExpense(const ExpenseRecord& r, const std::string& date) {
  Table* t = exp5;
  const std::string before = t->image();
  Status s = t->SetText(exp_f_.ExpDate, date);
  if (s.ok()) s = t->SetLong(exp_f_.CheckNo, r.CheckNo);
  if (s.ok()) s = t->SetLong(exp_f_.AccNo, r.AccNo);
  if (s.ok()) s = t->SetLong(exp_f_.FolNo, r.FolNo);
  if (s.ok()) s = t->SetText(exp_f_.PayTo, Utf8(r.PayTo));
  if (s.ok()) s = WriteAmount(t, exp_f_.Amount, r.Amount);
  if (s.ok()) s = t->SetText(exp_f_.EMemo, Utf8(r.EMemo));
  if (s.ok()) s = t->SetText(exp_f_.Archive, Logical(r.Archive));
  return Finish(t, before, s);
}

// StoreAccount keeps no image of its own. Its callers take one before calling it and pass the
// status to Finish.
static Status StoreAccount(Table* t, const DataStore::AccountFields& f, const AccountRecord& r) {
  Status s = t->SetLong(f.AccNo, r.AccNo);
  if (s.ok()) s = t->SetText(f.AcDesc, Utf8(r.AcDesc));
  if (s.ok()) s = t->SetText(f.AcDed, Logical(r.AcDed));
  return s;
}

Status DataStore::StoreExpenseAccount(const AccountRecord& account) {
  // The image is taken on its own line because it must be read before StoreAccount changes the
  // record. As a second argument beside the StoreAccount call, its order of evaluation would not
  // be fixed.
  const std::string before = acc->image();
  return Finish(acc, before, StoreAccount(acc, acc_f_, account));
}

Status DataStore::StoreIncomeAccount(const AccountRecord& account) {
  const std::string before = acci->image();
  return Finish(acci, before, StoreAccount(acci, acci_f_, account));
}

Status DataStore::StoreFolder(const FolderRecord& r) {
  const std::string before = folder->image();
  Status s = folder->SetLong(fol_f_.FolNo, r.FolNo);
  if (s.ok()) s = folder->SetText(fol_f_.FolName, Utf8(r.FolName));
  return Finish(folder, before, s);
}

Status DataStore::StoreSettings(const SettingsRecord& r) {
  Table* t = kpr1;
  const std::string before = t->image();
  // left(59) keeps at most 59 UTF-16 code units, so the UTF-8 bytes stored can exceed 59 for
  // non-ASCII text.
  Status s = t->SetText(set_f_.UName, Utf8(r.UName.left(59)));
  if (s.ok()) s = t->SetLong(set_f_.FyMonth, r.FyMonth);
  if (s.ok()) s = t->SetLong(set_f_.FyDay, r.FyDay);
  if (s.ok()) s = t->SetText(set_f_.FontName, Utf8(r.FontName.left(59)));
  if (s.ok()) s = t->SetLong(set_f_.FontSize, r.FontSize);
  s = Finish(t, before, s);
  // The cached settings_ changes only when every field was assigned, so it always matches the
  // stored record.
  if (s.ok()) settings_ = r;
  return s;
}

}  // namespace kpr
