// The payment import dialog: its defaults (payment file, fiscal year to
// date), its refusals, the choice of the payment folder, the keyboard, and
// an import made through it.
#include "bulk/payment_import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/bulk/bulk_fixture.h"
#include "tests/support/form_access.h"
#include "tests/support/table_helpers.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

const char kConversion[] = "Data Conversion Error. Please check values and try again";

const std::vector<DbfField> kPaymentFields = {Field("PDATE", 'D', 8), Field("PAMT", 'N', 10, 2),
                                              Field("IVNO", 'C', 8)};

class PaymentImportDialogTest : public BulkFixture {
 protected:
  void SetUp() override {
    BulkFixture::SetUp();
    // Fixes US English formats so dates show as MM/DD/YY, the form every expected date text in
    // this file uses.
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    // Today is held at 2027-02-15, so the through date is always "02/15/27" and the from date
    // depends only on the fiscal start each case sets.
    Clock::SetFixed(QDateTime(QDate(2027, 2, 15), QTime(9, 0)));
    // No payment file of the user's own may become the default.
    home_ = qgetenv("HOME");
    // HOME points at an empty temporary folder; its old value is saved first so TearDown can put
    // it back.
    qputenv("HOME", QByteArray::fromStdString(home_dir_.path()));
  }
  void TearDown() override {
    // TearDown undoes SetUp in reverse: HOME, then the clock, then the locale formats.
    qputenv("HOME", home_);
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }
  // Opens the three tables the dialog reads; every test here calls it before it builds a dialog.
  void Open() {
    store_->OpenIncomes();
    store_->OpenFolders();
    store_->OpenIncomeAccounts();
  }
  void SetFiscalStart(int month, int day) {
    UseFiscalStart(month, day);
  }

  TempDir home_dir_;
  QByteArray home_;
};

TEST_F(PaymentImportDialogTest, ShowsTheListsThePaymentFileAndTheFiscalYearToDate) {
  WritePaymentTable(Path("pmt.dbf"), kPaymentFields, {});
  Open();
  PaymentImportDialog dialog(*store_);
  // Each case gives a fiscal start month and day and the from date expected on 02/15/27. A start
  // of 7/1 would fall after today this year, so it goes back a year to 07/01/26. A start of 2/15
  // equals today and stays. The start 2/30 is clamped to February 28, and 02/28/27 is after today,
  // so the result is 02/28/26.
  struct Case {
    int fy_month, fy_day;
    const char* from;
  } cases[] = {{1, 1, "01/01/27"},
               {7, 1, "07/01/26"},
               {2, 15, "02/15/27"},
               {2, 30, "02/28/26"}};  // a start damaged outside the program, clamped
  for (const Case& c : cases) {
    SetFiscalStart(c.fy_month, c.fy_day);
    // FormShow runs again for each case, so the same dialog recomputes its from date from the new
    // fiscal start.
    dialog.FormShow();
    EXPECT_EQ(dialog.from_edit()->text(), c.from) << c.fy_month << "/" << c.fy_day;
    EXPECT_EQ(dialog.through_edit()->text(), "02/15/27");
  }
  EXPECT_EQ(dialog.objectName(), "TPmtImport");
  EXPECT_EQ(dialog.windowTitle(), "Import VANTO Payment (Income) Data");
  EXPECT_EQ(dialog.payment_file(), Path("pmt.dbf"));
  EXPECT_EQ(dialog.path_edit()->text(), QString::fromStdString(Path("pmt.dbf")));
  // The path is only shown, never typed; it changes through Browse alone.
  EXPECT_FALSE(dialog.path_edit()->isEnabled());
  // Read out with its name, the field says the file it shows.
  EXPECT_EQ(dialog.path_edit()->accessibleName(), "Payment file");
  EXPECT_EQ(dialog.path_edit()->accessibleDescription(),
            "The payment file " + QString::fromStdString(Path("pmt.dbf")));
  EXPECT_EQ(dialog.account_box()->count(), 3);
  // An account entry starts with its number right-aligned in four columns and then " - ".
  EXPECT_EQ(dialog.account_box()->currentText().left(7), "   1 - ");
  EXPECT_EQ(dialog.folder_box()->count(), 2);
  // The folder name is padded with blanks to 30 characters: "Folder 1" is 8 characters plus the 22
  // blanks.
  EXPECT_EQ(dialog.folder_box()->currentText(), "   1 - Folder 1" + QString(22, ' '));
  EXPECT_TRUE(dialog.action_button()->isEnabled());
  // With accounts and folders present, showing the form raises no message.
  EXPECT_TRUE(ui_.texts().empty());
}

// Without accounts or folders Import is disabled, with one message each.
TEST_F(PaymentImportDialogTest, WithoutAccountsOrFoldersImportIsDisabled) {
  const char* no_accounts = "Income Accounts must be defined before importing Income Records";
  const char* no_folders = "Folders must be defined before importing Income Records";
  struct Case {
    bool accounts, folders;
    std::vector<QString> messages;
  } cases[] = {{false, true, {no_accounts}},
               {true, false, {no_folders}},
               {false, false, {no_accounts, no_folders}}};
  // Each case builds its own UI, data directory and store, so only what the case writes is there
  // to be found.
  for (const Case& c : cases) {
    ScriptedUi ui;
    TempDir dir;
    CreateDataDir(dir.path());
    DataStore store(dir.path(), &ui);
    if (c.accounts) {
      store.OpenIncomeAccounts();
      // A record is appended blank and then filled; CloseAll follows so the later reopen reads
      // what was stored.
      ASSERT_TRUE(store.income_accounts().AppendBlank().ok());
      ASSERT_TRUE(store.StoreIncomeAccount({1, "Sales", true}).ok());
      store.CloseAll();
    }
    if (c.folders) {
      store.OpenFolders();
      ASSERT_TRUE(store.folders().AppendBlank().ok());
      ASSERT_TRUE(store.StoreFolder({1, "Shop"}).ok());
      store.CloseAll();
    }
    store.OpenIncomes();
    store.OpenFolders();
    store.OpenIncomeAccounts();
    PaymentImportDialog dialog(store);
    dialog.FormShow();
    // When both are missing, the account message comes before the folder message.
    EXPECT_EQ(ui.texts(), c.messages);
    EXPECT_FALSE(dialog.action_button()->isEnabled());
    store.CloseAll();
  }
}

// The refusals before anything is read: no file, a date that is none, a
// payment file that is gone by the time Import is pressed.
TEST_F(PaymentImportDialogTest, RefusalsKeepTheDialogOpenAndChangeNothing) {
  // An earlier imported record inside the range; the snapshot taken next must still match at the
  // end, after all three refusals.
  Add(true, {{QDate(2027, 1, 5), 1, 500, 1, false, /*imported=*/true}});
  const std::vector<Rec> before = Read(true);
  TempDir vanto;
  const std::string pmt = vanto.File("pmt.dbf");
  WritePaymentTable(pmt, kPaymentFields, {{"20270110", "1.00", "1"}});
  Open();
  PaymentImportDialog dialog(*store_);

  dialog.FormShow();
  // The payment table lies in a separate folder, so the dialog finds no default file.
  EXPECT_EQ(dialog.payment_file(), "");
  dialog.BtnImportClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Please Choose VANTO Payment file."});

  ui_.Clear();
  // The chooser is scripted to answer with the folder. Browse then takes pmt.dbf inside it, as the
  // next check shows.
  ui_.AnswerFile(QString::fromStdString(vanto.path()));
  dialog.BtnBrowseClick();
  EXPECT_EQ(dialog.payment_file(), pmt);
  // February 30 is no date, so Import stops with the conversion message before any file is read.
  dialog.from_edit()->setText("02/30/27");
  dialog.BtnImportClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{kConversion});

  ui_.Clear();
  dialog.from_edit()->setText("01/01/27");
  // The file is deleted after it was chosen. Import opens it again when pressed, so it reports
  // that it cannot open the file.
  std::remove(pmt.c_str());
  dialog.BtnImportClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Unable to Open " + QString::fromStdString(pmt)});
  // None of the three refusals accepts the dialog, and the books match the snapshot once closed.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  store_->CloseAll();
  EXPECT_EQ(Read(true), before);
}

// Only a folder that holds pmt.dbf is taken; another leaves the path as it
// was; cancelling the chooser changes nothing.
TEST_F(PaymentImportDialogTest, BrowseTakesOnlyAFolderWithAPaymentFile) {
  WritePaymentTable(Path("pmt.dbf"), kPaymentFields, {});
  TempDir other;
  Open();
  PaymentImportDialog dialog(*store_);
  dialog.FormShow();
  // An empty folder: it holds no payment table, so it is refused and the earlier default path
  // stays.
  ui_.AnswerFile(QString::fromStdString(other.path()));
  dialog.BtnBrowseClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{QString::fromStdString(other.path()) +
                                              "\r\nis not a valid VANTO Payment file. Try again."});
  EXPECT_EQ(dialog.payment_file(), Path("pmt.dbf"));
  ui_.Clear();
  // No answer is queued, so the chooser returns as cancelled and neither a message nor the path
  // changes.
  dialog.BtnBrowseClick();  // cancelled
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(dialog.payment_file(), Path("pmt.dbf"));
}

// The payments of the range become income of the chosen account and
// folder; the earlier import of the range goes; what was skipped is told.
TEST_F(PaymentImportDialogTest, ImportShowsWhatItImportedRemovedAndSkipped) {
  // The first record is an earlier import in the range and must be removed. The second was entered
  // by hand and must stay.
  Add(true, {{QDate(2027, 1, 5), 1, 500, 1, false, /*imported=*/true, "Payment on Invoice #OLD"},
             {QDate(2027, 1, 6), 1, 700, 1, false, false, "by hand"}});
  // The from date here is 01/01/27. Traced row by row: 20261231 lies before the range and is not
  // counted; A1 is imported; "*" marks A2 as deleted; A3 has no date; A4 falls on the through date
  // and loses its blanks; A5 lies after the range and goes uncounted.
  WritePaymentTable(Path("pmt.dbf"), kPaymentFields,
                    {{"20261231", "5.00", "A0"},
                     {"20270101", "12.50", "A1"},
                     {"*20270102", "3.00", "A2"},
                     {"", "4.00", "A3"},
                     {"20270215", "8.25", " A4 "},
                     {"20270216", "9.00", "A5"}});
  Open();
  PaymentImportDialog dialog(*store_);
  dialog.FormShow();
  // Index 1 picks the second entry in each box; the imported records then carry account 2 and
  // folder 2.
  dialog.account_box()->setCurrentIndex(1);
  dialog.folder_box()->setCurrentIndex(1);
  dialog.BtnImportClick();
  EXPECT_EQ(ui_.texts(),
            std::vector<QString>{"Imported 2 payments as income records.\n"
                                 "1 income record of an earlier import in the range was removed.\n"
                                 "1 payment has no date and was skipped: give it a date in VANTO "
                                 "and import again.\n"
                                 "1 payment deleted in VANTO was skipped."});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  store_->CloseAll();
  // The kept hand entry comes first, then the new income in table order; 12.50 becomes 1250 cents
  // and 8.25 becomes 825.
  EXPECT_EQ(
      Read(true),
      (std::vector<Rec>{{QDate(2027, 1, 6), 1, 700, 1, false, false, "by hand"},
                        {QDate(2027, 1, 1), 2, 1250, 2, false, true, "Payment on Invoice #A1"},
                        {QDate(2027, 2, 15), 2, 825, 2, false, true, "Payment on Invoice #A4"}}));
  // The removed earlier import leaves a pack pending on the store.
  EXPECT_TRUE(store_->PackPending());
  ExpectChecked();
}

// Tab order from the folder button through the fields to the buttons;
// Enter imports, Escape cancels; labels name their fields; help is 520.
TEST_F(PaymentImportDialogTest, Keyboard) {
  Open();
  PaymentImportDialog dialog(*store_);
  ShowActive(&dialog);
  // Shown and active, the dialog puts focus first on the from date field.
  EXPECT_EQ(FocusName(QApplication::focusWidget()), "MaskEdit1");
  dialog.browse_button()->setFocus();
  // Tabbing starts from the folder button and collects eight stops, which must also follow the
  // layout order checked next.
  const std::vector<QWidget*> stops = TabStops(8);
  EXPECT_EQ(Names(stops), (std::vector<QString>{"BtnBrowse", "MaskEdit1", "MaskEdit2", "ComboBox1",
                                                "ComboBox2", "BtnImport", "BtnCancel", "BitBtn1"}));
  ExpectLayoutOrder(&dialog, stops);
  EXPECT_EQ(LabelBuddies(&dialog),
            (std::map<QString, QString>{{"Import Income Beginning:", "MaskEdit1"},
                                        {"Through:", "MaskEdit2"},
                                        {"Import to Account:", "ComboBox1"},
                                        {"Import to Folder:", "ComboBox2"}}));
  // F1 asks for help topic 520 and nothing else.
  EXPECT_EQ(HelpTopics(&dialog, [&] { PressKey(Qt::Key_F1); }), std::vector<QString>{"520"});
  dialog.folder_box()->setFocus();
  // Return in a combo box presses Import as the default button. With no file chosen, the dialog
  // refuses and stays open, so Escape can then reject it.
  PressKey(Qt::Key_Return);  // Import, with no payment file
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Please Choose VANTO Payment file."});
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace kpr::testing
