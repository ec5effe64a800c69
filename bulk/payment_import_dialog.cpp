/*
 * Runs the payment import dialog: the user picks the payment file's folder, a date range, an
 * income account and a folder, and Import hands these to ImportPayments. FormShow must run before
 * each use. It fills the choices, resets the path to the default file and sets the range from the
 * fiscal year start through today. BtnBrowseClick and BtnImportClick both read and write path_,
 * and ShowPath keeps the read-only field in step with it. Import closes the dialog only on
 * success. Failures go through ShowImportFailure and leave it open for another try.
 */
#include "bulk/payment_import_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "bulk/payment_import.h"
#include "data/data_store.h"
#include "reports/report_folders.h"
#include "text/clock.h"

namespace kpr {
namespace {

// The name comes first and the text starts on a new line. It serves both a chosen folder without a
// payment file and a corrupt payment file.
QString NotAPaymentFile(const QString& name) {
  return name + "\r\nis not a valid VANTO Payment file. Try again.";
}

// Only exactly 1 takes the singular, so 0 gives "0 payments".
QString Count(long n, const char* one, const char* many) {
  return QString::number(n) + " " + (n == 1 ? one : many);
}

// What an import did, in a few lines.
QString ImportSummary(const PaymentImportResult& r) {
  QStringList lines;
  // The first line is always there; an import of nothing gets its own sentence instead of
  // "Imported 0 payments".
  lines << (r.imported == 0
                ? QString("No payment is dated in the range: nothing was imported.")
                : "Imported " + Count(r.imported, "payment", "payments") + " as income records.");
  if (r.removed > 0) {
    lines << Count(r.removed, "income record", "income records") +
                 " of an earlier import in the range " + (r.removed == 1 ? "was" : "were") +
                 " removed.";
  }
  if (r.undated > 0) {
    // The rest of the sentence is inside each text so the verb and pronoun agree: 2 gives "2
    // payments have no date and were skipped: give them a date in VANTO and import again."
    lines << Count(r.undated, "payment has no date and was skipped: give it",
                   "payments have no date and were skipped: give them") +
                 " a date in VANTO and import again.";
  }
  if (r.deleted > 0) {
    lines << Count(r.deleted, "payment", "payments") + " deleted in VANTO " +
                 (r.deleted == 1 ? "was" : "were") + " skipped.";
  }
  return lines.join("\n");
}

}  // namespace

PaymentImportDialog::PaymentImportDialog(DataStore& store, QWidget* parent)
    : BulkDialog(store, "TPmtImport", QSize(435, 300), "520", "BtnImport", "Import", parent) {
  setWindowTitle("Import VANTO Payment (Income) Data");
  browse_ = new QPushButton("VANTO Data Directory", this);
  browse_->setObjectName("BtnBrowse");
  browse_->setAutoDefault(false);
  path_edit_ = new QLineEdit(this);
  path_edit_->setObjectName("Edit1");
  // The field is disabled, so the path changes only through the browse button.
  path_edit_->setEnabled(false);
  path_edit_->setAccessibleName("Payment file");
  // An empty box would not say what is missing.
  path_edit_->setPlaceholderText("No payment file (pmt.dbf) chosen yet");
  // It is at least as wide as 40 'n' characters in its own font.
  path_edit_->setMinimumWidth(path_edit_->fontMetrics().horizontalAdvance(QString(40, 'n')));
  from_ = MakeDateEdit("MaskEdit1");
  through_ = MakeDateEdit("MaskEdit2");
  account_ = MakeChoiceBox("ComboBox1", /*editable=*/false);
  folder_ = MakeChoiceBox("ComboBox2", /*editable=*/false);
  AddRow(browse_, path_edit_);
  AddField("Import Income Beginning:", from_, "Through:", through_);
  AddField("Import to Account:", account_);
  AddField("Import to Folder:", folder_);
  FinishLayout();
  connect(browse_, &QPushButton::clicked, this, &PaymentImportDialog::BtnBrowseClick);
  connect(action_button(), &QPushButton::clicked, this, &PaymentImportDialog::BtnImportClick);
}

void PaymentImportDialog::FormShow() {
  // Import is enabled again on every show, so a show where accounts and folders now exist can
  // import after an earlier show disabled it.
  action_button()->setEnabled(true);
  if (FillChoices(account_, store().income_accounts(), store().acci_f().AccNo,
                  store().acci_f().AcDesc) == 0) {
    store().ui().Inform("Income Accounts must be defined before importing Income Records");
    action_button()->setEnabled(false);
  }
  // Each missing table gets its own message and both can appear; either one leaves Import
  // disabled.
  if (FillChoices(folder_, store().folders(), store().fol_f().FolNo, store().fol_f().FolName) == 0) {
    store().ui().Inform("Folders must be defined before importing Income Records");
    action_button()->setEnabled(false);
  }
  // A choice from an earlier show is dropped. An empty default path is shown through the
  // placeholder and refused by Import.
  path_ = DefaultPaymentFile(store().directory());
  ShowPath();
  int month = store().Settings().FyMonth, day = store().Settings().FyDay;
  // The fiscal start is clamped before FiscalYearStart uses it.
  ClampFiscalStart(&month, &day);
  const QDate today = Clock::Today();
  from_->ShowDate(FiscalYearStart(today, month, day));
  through_->ShowDate(today);
  from_->setFocus();
}

void PaymentImportDialog::ShowPath() {
  // The path is shown with the platform's separators.
  const QString shown = QDir::toNativeSeparators(QString::fromStdString(path_));
  path_edit_->setText(shown);
  // Read out with the field: the file it shows, or that there is none.
  path_edit_->setAccessibleDescription(shown.isEmpty() ? path_edit_->placeholderText()
                                                       : "The payment file " + shown);
}

void PaymentImportDialog::BtnBrowseClick() {
  // The chooser opens on the folder of the current file, or on the store's directory when there is
  // none.
  const QString start = path_.empty() ? QString::fromStdString(store().directory())
                                      : QFileInfo(QString::fromStdString(path_)).absolutePath();
  const QString dir = store().ui().ChooseDirectory("VANTO Data Directory", start);
  if (dir.isEmpty()) return;  // cancelled: the path stays
  const std::string file = PaymentFileIn(dir.toStdString());
  // A folder without a payment file is refused, and the earlier path stays.
  if (file.empty()) {
    store().ui().Inform(NotAPaymentFile(QDir::toNativeSeparators(dir)));
    return;
  }
  path_ = file;
  ShowPath();
}

void PaymentImportDialog::BtnImportClick() {
  // An empty path is checked before the other values are read.
  if (path_.empty()) {
    store().ui().Inform("Please Choose VANTO Payment file.");
    return;
  }
  const std::optional<QDate> from = from_->Value(), through = through_->Value();
  const std::optional<int> account = account_->Number(), folder = folder_->Number();
  // Any empty or unreadable value gives the one conversion warning and imports nothing.
  if (!from || !through || !account || !folder) {
    store().ui().Warn(kConversion);
    return;
  }
  const PaymentImportRequest request{path_, *from, *through, *account, *folder};
  PaymentImportResult result;
  const Status status = ImportPayments(store(), request, &result);
  if (!status.ok()) {
    ShowImportFailure(status);
    return;
  }
  store().ui().Inform(ImportSummary(result));
  // The dialog closes only after a successful import and its summary.
  accept();
}

void PaymentImportDialog::ShowImportFailure(const Status& status) {
  const QString path = QDir::toNativeSeparators(QString::fromStdString(path_));
  const QString detail = QString::fromStdString(status.message());
  const QString name = QFileInfo(path).fileName();
  // This is a case-insensitive search for the bare file name in the message, e.g. path ...\PMT.DBF
  // and a message naming pmt.dbf. It tells failures about the payment file apart from other
  // failures.
  const bool names_payment_file = detail.contains(name, Qt::CaseInsensitive);
  // NotFound always reads "Unable to Open"; an IOError does only when its message names the
  // payment file.
  if (status.IsNotFound() || (status.IsIOError() && names_payment_file)) {
    store().ui().Warn("Unable to Open " + path);
  } else if (status.IsCorruption() && names_payment_file) {
    store().ui().Warn(NotAPaymentFile(path) + "\n" + detail);
  } else if (status.IsIOError()) {
    // The income records are as they were before the import.
    store().ui().Warn("Import failed. Try again later.\n" + detail);
  } else {
    ShowFailure(status);  // a payment the income records cannot hold
  }
}

}  // namespace kpr
