/*
 * Runs the account definition form for either chart, working through the account operations on the
 * record that selection_ names. FormShow loads that record or prepares a new one, and it remembers
 * the loaded number in loaded_no_. Save compares the typed number with loaded_no_ and the numbers
 * in use to choose add, change, renumber or merge. Delete removes the account with its records.
 * Both write the resulting record number back through the shared selection_.
 */
#include "classify/account_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "classify/account_operations.h"
#include "text/amount_text.h"

namespace kpr {
namespace {
const char* const kBelowOne = "Account Number must be greater than zero.";
}

// selection and account_kind are kept as references, so the caller's values are read on every show
// and selection is written back.
AccountForm::AccountForm(DataStore& store, int& selection, const AccountKind& account_kind,
                         QWidget* parent)
    : DefinitionForm("TAccount", "Account Definition", QSize(374, 247), "Account Number:", "550",
                     store.ui(), parent),
      store_(store),
      selection_(selection),
      account_kind_(account_kind) {
  check_ = new QCheckBox("Tax Deductible", this);
  check_->setObjectName("CheckBox1");
  AddRow(check_);
}

// 0 (no free number left) shows an empty field.
void AccountForm::ShowNumber(int number) {
  // 0 shows an empty field, 12 shows "12".
  number_edit()->setText(number > 0 ? QString::number(number) : QString());
}

void AccountForm::FormShow() {
  const AccountChart chart(account_kind_);
  AccountRecord& r = record_;
  const bool existing = selection_ != 0;
  // A nonzero selection is a record number; moving to it must succeed or the program exits.
  if (existing) {
    store_.ExitOnFailure(chart.table(store_).Go(static_cast<uint32_t>(selection_)).status);
    r = chart.Load(store_);
  } else {
    // A new account gets the next free number, an empty description and the flag set.
    r = {NextAccountNumber(store_, chart), QString(), true};
  }
  // Save and Delete use this number to find the account's records.
  loaded_no_ = r.AccNo;
  delete_button()->setVisible(existing);
  AllowChanges(!store_.read_only());
  check_->setText(chart.FlagCaption());
  ShowNumber(r.AccNo);
  description_edit()->setText(r.AcDesc.trimmed());
  check_->setChecked(r.AcDed);
  number_edit()->setFocus();
}

bool AccountForm::NumberLeft(int number) {
  // A number below 1 is refused; any other is written back padded to four places.
  if (number < 1) {
    ui().Inform(kBelowOne);
    return false;
  }
  number_edit()->setText(PadNumber(number, 4));
  return true;
}

void AccountForm::Save() {
  const AccountChart chart(account_kind_);
  AccountRecord& r = record_;
  const QString typed = number_edit()->text().trimmed();
  const int p = TextToInteger(typed);
  // A number below 1 is refused before anything is written.
  if (p < 1) {
    ui().Inform(kBelowOne);
    RefocusNumber();
    return;
  }
  const QString name = description_edit()->text().trimmed();
  r.AcDesc = name;
  r.AcDed = check_->isChecked();
  if (selection_ == 0) {
    if (!AccountNumberFree(store_, chart, p)) {
      ui().Inform("Account number already exists.  Please enter a different number.");
      return;
    }
    r.AccNo = p;
    const uint32_t recno = AddAccount(store_, chart, r);
    // 0 means the blank record could not be appended.
    if (recno == 0) {
      ui().Warn("Unable to Add Record at this time . . . ");
      return;
    }
    // On yes, the form stays open for the next number and selection_ stays 0, so the next Save
    // adds again.
    if (ui().AskYesNo("Add another account?")) {
      r.AccNo = NextAccountNumber(store_, chart);
      r.AcDesc.clear();
      ShowNumber(r.AccNo);
      description_edit()->clear();
      number_edit()->setFocus();
      return;
    }
    // The form leaves selection_ on the new account's record.
    selection_ = static_cast<int>(recno);
  } else if (p == loaded_no_) {
    r.AccNo = p;
    StoreAccountAt(store_, chart, static_cast<uint32_t>(selection_), r);
  } else {
    const QString old = QString::number(loaded_no_);
    const uint32_t target = FindAccount(store_, chart, p);
    // A free number renumbers: every record of the old account moves to it, and the old number
    // disappears.
    if (target == 0) {
      if (!ui().AskOkCancel(chart.RenumberPiece() + old + " will be moved to account number " +
                            typed + " AND Account Number " + old + " will no longer exist.")) {
        return;
      }
      r.AccNo = p;
      RenumberAccount(store_, chart, static_cast<uint32_t>(selection_), loaded_no_, r);
    } else {
      // A taken number merges. The old account's records move to the typed number, the other
      // account's record is deleted, and this record is saved under that number and name.
      if (!ui().AskOkCancel("ACCOUNT NUMBER " + typed + " ALREADY EXISTS.\r\n\r\nIf you continue," +
                            chart.MergePiece() + old + " will be merged into account " + typed +
                            " which will be renamed to " + name)) {
        return;
      }
      r.AccNo = p;
      MergeAccount(store_, chart, static_cast<uint32_t>(selection_), loaded_no_, target, r);
    }
  }
  accept();
}

void AccountForm::Delete() {
  const AccountChart chart(account_kind_);
  if (!ui().Message(UiServices::Kind::kWarning, UiServices::Buttons::kYesNo,
                    chart.DeleteWarning())) {
    return;
  }
  // The account's records are deleted first, then the account itself.
  DeleteAccountCascade(store_, chart, loaded_no_, static_cast<uint32_t>(selection_));
  selection_ = 0;
  accept();
}

}  // namespace kpr
