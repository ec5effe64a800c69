// The payment import dialog (TPmtImport): the billing program's payment
// file, a date range, the income account and the folder; Import runs
// ImportPayments and says what it imported, removed and skipped.
// REQUIRES while shown: INC5, FOLDER and ACCI open (OpenIncomes,
// OpenFolders, OpenIncomeAccounts); the caller closes them.
#pragma once

#include <string>

#include "bulk/bulk_dialog.h"

namespace kpr {

class PaymentImportDialog : public BulkDialog {
  Q_OBJECT
 public:
  explicit PaymentImportDialog(DataStore& store, QWidget* parent = nullptr);

  QPushButton* browse_button() const { return browse_; }
  QLineEdit* path_edit() const { return path_edit_; }
  DateField* from_edit() const { return from_; }
  DateField* through_edit() const { return through_; }
  NumberedChoiceBox* account_box() const { return account_; }
  NumberedChoiceBox* folder_box() const { return folder_; }
  // The payment file chosen; empty when there is none.
  const std::string& payment_file() const { return path_; }

  // Accounts, folders, the default payment file, and the range from the
  // start of the fiscal year through today; the focus in the From box.
  void FormShow() override;
  // Lets the user choose the folder holding the payment file.
  void BtnBrowseClick();
  // Reads and checks the values, imports, shows the result and closes; a
  // refusal or failure keeps the dialog open.
  void BtnImportClick();

 private:
  void ShowPath();
  void ShowImportFailure(const Status& status);

  QPushButton* browse_;
  QLineEdit* path_edit_;
  DateField* from_;
  DateField* through_;
  NumberedChoiceBox* account_;
  NumberedChoiceBox* folder_;
  std::string path_;
};

}  // namespace kpr
