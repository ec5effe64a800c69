// DataStore's record buffers: loaded from the current record of their
// table, and assigned back to it (all fields or none) when stored.
#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/scanned_record.h"
#include "text/date_text.h"

namespace kpr {
namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

const char* Logical(bool v) { return v ? "T" : "F"; }

// An amount field read exactly, as a scan reads it.
Money AmountAt(const Table* t, int field) { return AmountFromFieldText(t->RawText(field)); }

}  // namespace

void DataStore::LoadIncome() {
  Table* t = inc5;
  Income.IncAcc = static_cast<int>(t->Long(inc_f.IncAcc));
  Income.IncDate = YmdToDate(FromUtf8(t->Text(inc_f.IncDate)));
  Income.IncDesc = FromUtf8(t->Text(inc_f.IncDesc));
  Income.IncAmt = AmountAt(t, inc_f.IncAmt);
  Income.FolNo = static_cast<int>(t->Long(inc_f.FolNo));
  Income.IncImp = t->True(inc_f.IncImp);
  Income.Archive = t->True(inc_f.Archive);
}

void DataStore::LoadExpense() {
  Table* t = exp5;
  Expense.ExpDate = YmdToDate(FromUtf8(t->Text(exp_f.ExpDate)));
  Expense.CheckNo = static_cast<int32_t>(t->Long(exp_f.CheckNo));
  Expense.AccNo = static_cast<int>(t->Long(exp_f.AccNo));
  Expense.FolNo = static_cast<int>(t->Long(exp_f.FolNo));
  Expense.PayTo = FromUtf8(t->Text(exp_f.PayTo));
  Expense.Amount = AmountAt(t, exp_f.Amount);
  Expense.EMemo = FromUtf8(t->Text(exp_f.EMemo));
  Expense.Archive = t->True(exp_f.Archive);
}

void DataStore::LoadExpenseAccount() {
  ExpenseAccount.AccNo = static_cast<int>(acc->Long(acc_f.AccNo));
  ExpenseAccount.AcDesc = FromUtf8(acc->Text(acc_f.AcDesc));
  ExpenseAccount.AcDed = acc->True(acc_f.AcDed);
}

void DataStore::LoadIncomeAccount() {
  IncomeAccount.AccNo = static_cast<int>(acci->Long(acci_f.AccNo));
  IncomeAccount.AcDesc = FromUtf8(acci->Text(acci_f.AcDesc));
  IncomeAccount.AcDed = acci->True(acci_f.AcDed);
}

void DataStore::LoadFolder() {
  Folder.FolNo = static_cast<int>(folder->Long(fol_f.FolNo));
  Folder.FolName = FromUtf8(folder->Text(fol_f.FolName));
}

void DataStore::LoadSettings() {
  Settings.UName = FromUtf8(kpr1->Text(set_f.UName));
  Settings.FyMonth = static_cast<int>(kpr1->Long(set_f.FyMonth));
  Settings.FyDay = static_cast<int>(kpr1->Long(set_f.FyDay));
  Settings.FontName = FromUtf8(kpr1->Text(set_f.FontName));
  Settings.FontSize = static_cast<int>(kpr1->Long(set_f.FontSize));
}

// All or nothing: a refused assignment takes back the ones before it.
Status DataStore::Finish(Table* table, const std::string& before, Status s) {
  if (!s.ok()) table->RestoreImage(before);
  return s;
}

Status DataStore::StoreIncome() {
  EndUndo(*this);
  return AssignIncome(Utf8(DateToYmd(Income.IncDate)));  // may throw: nothing assigned yet
}

Status DataStore::IncomeImages(const std::vector<IncomeLine>& lines, std::string* images) {
  images->clear();
  if (lines.empty()) return Status::OK();
  Table* t = inc5;
  images->reserve(lines.size() * t->dbf()->record_length());
  std::string image(t->dbf()->record_length(), ' ');
  return t->Compose(&image, [&] {
    Status s = AssignIncome(lines.front().ymd);
    for (const IncomeLine& line : lines) {
      if (s.ok()) s = t->SetText(inc_f.IncDate, line.ymd);
      if (s.ok()) s = t->SetText(inc_f.IncDesc, line.description);
      if (s.ok()) s = WriteAmount(t, inc_f.IncAmt, line.amount);
      if (!s.ok()) break;
      images->append(t->image());
    }
    if (!s.ok()) images->clear();
    return s;
  });
}

Status DataStore::AssignIncome(const std::string& date) {
  Table* t = inc5;
  const std::string before = t->image();
  Status s = t->SetLong(inc_f.IncAcc, Income.IncAcc);
  if (s.ok()) s = t->SetText(inc_f.IncImp, Logical(Income.IncImp));
  if (s.ok()) s = t->SetText(inc_f.IncDate, date);
  if (s.ok()) s = t->SetText(inc_f.IncDesc, Utf8(Income.IncDesc));
  if (s.ok()) s = WriteAmount(t, inc_f.IncAmt, Income.IncAmt);
  if (s.ok()) s = t->SetLong(inc_f.FolNo, Income.FolNo);
  if (s.ok()) s = t->SetText(inc_f.Archive, Logical(Income.Archive));
  return Finish(t, before, s);
}

Status DataStore::StoreExpense() {
  EndUndo(*this);
  const std::string date = Utf8(DateToYmd(Expense.ExpDate));
  Table* t = exp5;
  const std::string before = t->image();
  Status s = t->SetText(exp_f.ExpDate, date);
  if (s.ok()) s = t->SetLong(exp_f.CheckNo, Expense.CheckNo);
  if (s.ok()) s = t->SetLong(exp_f.AccNo, Expense.AccNo);
  if (s.ok()) s = t->SetLong(exp_f.FolNo, Expense.FolNo);
  if (s.ok()) s = t->SetText(exp_f.PayTo, Utf8(Expense.PayTo));
  if (s.ok()) s = WriteAmount(t, exp_f.Amount, Expense.Amount);
  if (s.ok()) s = t->SetText(exp_f.EMemo, Utf8(Expense.EMemo));
  if (s.ok()) s = t->SetText(exp_f.Archive, Logical(Expense.Archive));
  return Finish(t, before, s);
}

static Status StoreAccount(Table* t, const DataStore::AccountFields& f, const AccountRecord& r) {
  Status s = t->SetLong(f.AccNo, r.AccNo);
  if (s.ok()) s = t->SetText(f.AcDesc, Utf8(r.AcDesc));
  if (s.ok()) s = t->SetText(f.AcDed, Logical(r.AcDed));
  return s;
}

Status DataStore::StoreExpenseAccount() {
  const std::string before = acc->image();
  return Finish(acc, before, StoreAccount(acc, acc_f, ExpenseAccount));
}

Status DataStore::StoreIncomeAccount() {
  const std::string before = acci->image();
  return Finish(acci, before, StoreAccount(acci, acci_f, IncomeAccount));
}

Status DataStore::StoreFolder() {
  const std::string before = folder->image();
  Status s = folder->SetLong(fol_f.FolNo, Folder.FolNo);
  if (s.ok()) s = folder->SetText(fol_f.FolName, Utf8(Folder.FolName));
  return Finish(folder, before, s);
}

Status DataStore::StoreSettings() {
  Table* t = kpr1;
  const std::string before = t->image();
  Status s = t->SetText(set_f.UName, Utf8(Settings.UName.left(59)));
  if (s.ok()) s = t->SetLong(set_f.FyMonth, Settings.FyMonth);
  if (s.ok()) s = t->SetLong(set_f.FyDay, Settings.FyDay);
  if (s.ok()) s = t->SetText(set_f.FontName, Utf8(Settings.FontName.left(59)));
  if (s.ok()) s = t->SetLong(set_f.FontSize, Settings.FontSize);
  return Finish(t, before, s);
}

}  // namespace kpr
