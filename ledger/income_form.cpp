/*
 * Edits one income record through the shared entry form. The constructor lays out the date, amount
 * and description fields, and the overridden hooks move the record between the store, record_ and
 * the widgets: LoadRecord or NewRecord fill record_, ShowRecord and FillBoxes show it, ReadFields
 * writes the fields back into it, and StoreRecord saves it.
 */
#include "ledger/income_form.h"

#include <QComboBox>
#include <QLineEdit>

#include "text/clock.h"
#include "data/data_store.h"

namespace kpr {

IncomeForm::IncomeForm(DataStore& store, int& selection, const int& default_folder,
                       QWidget* parent)
    : EntryForm(store, selection, default_folder,
                {"TIncome", "Income", QSize(435, 273), "510", "Add another income record?"},
                parent) {
  AddField("Date:", MakeDateEdit("MaskEdit1"));
  AddField("Amount:", MakeAmountEdit("MaskEdit2"));
  desc_ = MakeTextEdit("Edit1", 30);
  AddField("Description:", desc_);
  FinishLayout("Folder");
}

RecordTable IncomeForm::table() const { return store().incomes(); }

QWidget* IncomeForm::first_field() const { return date_edit(); }

void IncomeForm::LoadRecord() { record_ = store().LoadIncome(); }

void IncomeForm::NewRecord() {
  // A new record is dated now and filed under the default folder as read at this call, so a
  // changed Default Folder applies to the next new record.
  record_ = {0, Clock::Now(), QString(), Money(), default_folder(), false, false};
}

void IncomeForm::ShowRecord() {
  const IncomeRecord& r = record_;
  ShowDate(r.IncDate);
  ShowAmount(r.IncAmt);
  // The description is trimmed when shown and again when read back.
  desc_->setText(r.IncDesc.trimmed());
}

void IncomeForm::FillBoxes() {
  DataStore& s = store();
  FillChoices(account_box(), s.income_accounts(), s.acci_f().AccNo, s.acci_f().AcDesc,
              record_.IncAcc, "Income Accounts must be defined before entering Income Records");
  FillChoices(folder_box(), s.folders(), s.fol_f().FolNo, s.fol_f().FolName,
              record_.FolNo, "Folders must be defined before entering Income Records");
}

void IncomeForm::ReadFields() {
  IncomeRecord r = record_;
  r.IncAcc = ItemNumber(account_box());
  r.IncDate = DateValue();
  r.IncAmt = AmountValue();
  r.IncDesc = desc_->text().trimmed();
  r.FolNo = ItemNumber(folder_box());
  // Saving from this form always clears the archive flag, whatever the loaded record held.
  r.Archive = false;
  record_ = r;
}

Status IncomeForm::StoreRecord() { return store().StoreIncome(record_); }

// The date, account and folder stay as just saved for the next entry; only the amount and
// description are emptied, both in record_ and on screen.
void IncomeForm::ClearForAnother() {
  record_.IncAmt = Money();
  record_.IncDesc.clear();
  ShowAmount(Money());
  desc_->clear();
  date_edit()->setFocus();
}

}  // namespace kpr
