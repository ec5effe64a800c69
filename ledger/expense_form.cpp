/*
 * Builds the expense form on EntryForm: a check number field first, then date, payee, amount and
 * memo, with the boxes and buttons from FinishLayout. It keeps the shown record as a value;
 * ReadFields assembles a copy and commits it only once every field has converted, and StoreRecord
 * hands that value to the store. A new record starts at today's date and the default folder, and
 * Add Another clears the check number, payee, amount and memo while keeping the date, account and
 * folder for the next record.
 */
#include "ledger/expense_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "text/amount_text.h"
#include "text/clock.h"
#include "text/conversion_error.h"
#include "data/data_store.h"

namespace kpr {

ExpenseForm::ExpenseForm(DataStore& store, int& selection, const int& default_folder,
                         QWidget* parent)
    : EntryForm(store, selection, default_folder,
                {"TExpense", "Expense", QSize(511, 300), "530", "Add another expense record?"},
                parent) {
  // Up to eight digits, kept right-aligned; blanks may pad them.
  check_ = new QLineEdit(this);
  check_->setObjectName("MaskEdit1");
  check_->setMaxLength(8);
  check_->setAlignment(Qt::AlignRight);
  // Only blanks and digits, at most eight, get past the validator, so a sign or a letter never
  // reaches the field.
  check_->setValidator(new QRegularExpressionValidator(QRegularExpression("[ 0-9]{0,8}"), check_));
  check_->setFixedWidth(check_->fontMetrics().horizontalAdvance("999999999") + 16);
  WatchField(check_, [this] {
    MaskEdit1Exit();  // a refused number is said; the focus moves on
    return true;
  });
  AddField("Check No:", check_);
  AddField("Date:", MakeDateEdit("MaskEdit2"));
  pay_to_ = MakeTextEdit("Edit1", 30);
  AddField("Pay to:", pay_to_);
  AddField("Amount:", MakeAmountEdit("MaskEdit3"));
  memo_ = MakeTextEdit("Edit2", 30);
  AddField("Memo:", memo_);
  FinishLayout("Folder:");
}

RecordTable ExpenseForm::table() const { return store().expenses(); }

QWidget* ExpenseForm::first_field() const { return check_; }

void ExpenseForm::LoadRecord() { record_ = store().LoadExpense(); }

void ExpenseForm::NewRecord() {
  ExpenseRecord& r = record_;
  r = ExpenseRecord{};
  r.ExpDate = Clock::Now();
  // The default folder is read at each new record, so a change made between shows is used.
  r.FolNo = default_folder();
}

void ExpenseForm::ShowRecord() {
  const ExpenseRecord& r = record_;
  check_->setText(QString::number(r.CheckNo));
  ShowDate(r.ExpDate);
  ShowAmount(r.Amount);
  pay_to_->setText(r.PayTo.trimmed());
  memo_->setText(r.EMemo.trimmed());
}

void ExpenseForm::FillBoxes() {
  DataStore& s = store();
  FillChoices(account_box(), s.expense_accounts(), s.acc_f().AccNo, s.acc_f().AcDesc,
              record_.AccNo, "Expense Accounts must be defined before entering Expense Records");
  FillChoices(folder_box(), s.folders(), s.fol_f().FolNo, s.fol_f().FolName,
              record_.FolNo, "Folders must be defined before entering Expense Records");
}

bool ExpenseForm::MaskEdit1Exit() {
  try {
    // The number is written back padded to eight places; text that is not an integer throws before
    // the field is touched.
    check_->setText(PadNumber(TextToInteger(check_->text()), 8));
    return true;
  } catch (const ConversionError& e) {
    store().ui().Warn(e.message());
    return false;
  }
}

void ExpenseForm::ReadFields() {
  // A copy, so that a throw from any field below leaves record_ as it was.
  ExpenseRecord r = record_;
  r.CheckNo = TextToInteger(check_->text());
  r.ExpDate = DateValue();
  r.PayTo = pay_to_->text().trimmed();
  r.Amount = AmountValue();
  r.EMemo = memo_->text().trimmed();
  r.AccNo = ItemNumber(account_box());
  r.FolNo = ItemNumber(folder_box());
  // Every save clears Archive, whatever the record held.
  r.Archive = false;
  record_ = r;
}

Status ExpenseForm::StoreRecord() { return store().StoreExpense(record_); }

void ExpenseForm::ClearForAnother() {
  ExpenseRecord& r = record_;
  r.CheckNo = 0;
  r.PayTo.clear();
  r.Amount = Money();
  r.EMemo.clear();
  // "0" stands for no check, as for a new record.
  check_->setText("0");
  ShowAmount(Money());
  pay_to_->clear();
  memo_->clear();
  // The focus goes back to the first field, ready for the next record.
  check_->setFocus();
}

}  // namespace kpr
