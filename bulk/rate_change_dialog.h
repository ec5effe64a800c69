// The rate change dialog (TRateChange): one expense account, the old and
// the new rate and a date range; Apply rescales the account's expenses of
// the range through ApplyRateChange and says how many changed.
// REQUIRES while shown: ACC and EXP5 open (OpenExpenseAccounts,
// OpenExpenses); the caller closes them.
#pragma once

#include "bulk/bulk_dialog.h"

namespace kpr {

class RateChangeDialog : public BulkDialog {
  Q_OBJECT
 public:
  explicit RateChangeDialog(DataStore& store, QWidget* parent = nullptr);

  NumberedChoiceBox* account_box() const { return account_; }
  QLineEdit* old_rate_edit() const { return old_rate_; }
  QLineEdit* new_rate_edit() const { return new_rate_; }
  DateField* from_edit() const { return from_; }
  DateField* through_edit() const { return through_; }

  // Accounts, rate masks and the defaults: rates 1.0000, 1 January of this
  // year through today; the focus in the account box.
  void FormShow() override;
  // The decimal separator typed into a rate box: its text is first
  // reformatted as a rate ("%10.4f") and the cursor put after the separator.
  void RateSeparatorTyped(QLineEdit* edit);
  // Reads and checks the values, runs the change, shows how many records
  // changed and closes; a refusal or failure keeps the dialog open.
  void BtnApplyClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  NumberedChoiceBox* account_;
  QLineEdit* old_rate_;
  QLineEdit* new_rate_;
  DateField* from_;
  DateField* through_;
};

}  // namespace kpr
