// TAccount: the account definition form of the chart AccountKind names.
// Opens on the account whose record number is SelAccount, or on a new
// account when it is 0; Save adds, changes, renumbers or merges, Delete
// removes the account with its records. It leaves SelAccount on the record
// it saved (0 after a delete).
// REQUIRES while shown: the chart's table open.
#pragma once

#include "classify/definition_form.h"
#include "classify/account_chart.h"

class QCheckBox;

namespace kpr {

class DataStore;

class AccountForm : public DefinitionForm {
  Q_OBJECT
 public:
  // selection: SelAccount; account_kind: AccountKind, read on every show.
  AccountForm(DataStore& store, int& selection, const AccountKind& account_kind,
              QWidget* parent = nullptr);
  void FormShow() override;
  QCheckBox* flag_box() const { return check_; }

 protected:
  bool NumberLeft(int number) override;
  void Save() override;
  void Delete() override;

 private:
  void ShowNumber(int number);

  DataStore& store_;
  int& selection_;
  const AccountKind& account_kind_;
  QCheckBox* check_;
  AccountRecord record_;  // the account shown, as Save writes it
  int loaded_no_ = 0;     // AccNo as loaded on show
};

}  // namespace kpr
