// The rate change dialog: its defaults, masks and refusals, the keyboard,
// and a change made through it.
#include "bulk/rate_change_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/bulk/bulk_fixture.h"
#include "tests/support/form_access.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

// Pins the locale to US English and the clock to 9:00 on a fixed day, so the dates the dialog
// fills in, the MM/DD/YY date form and the '.' decimal separator the cases type are all known in
// advance.
class RateChangeDialogTest : public BulkFixture {
 protected:
  void SetUp() override {
    BulkFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::SetFixed(QDateTime(QDate(2027, 2, 15), QTime(9, 0)));
  }
  // Puts the clock and locale back so later tests see the real ones.
  void TearDown() override {
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }
  // Opens the two tables the dialog works on: the expense accounts fill the combo box and the
  // expenses are what Apply rescales. Each test that uses store_ calls this before constructing
  // the dialog.
  void Open() {
    store_->OpenExpenseAccounts();
    store_->OpenExpenses();
  }
  // Focusing and selecting the whole field first makes the typed keys replace the mask's current
  // text instead of being inserted into it. keyClicks sends real key events, so the edit's own key
  // handling runs as it would for a user.
  static void Type(QLineEdit* edit, const QString& keys) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
};

TEST_F(RateChangeDialogTest, ShowsTheAccountsAndTheDefaults) {
  Open();
  RateChangeDialog dialog(*store_);
  dialog.FormShow();
  EXPECT_EQ(dialog.objectName(), "TRateChange");
  EXPECT_EQ(dialog.windowTitle(), "Rate Change");
  QStringList items;
  for (int i = 0; i < dialog.account_box()->count(); ++i) {
    items << dialog.account_box()->itemText(i);
  }
  // Each description is padded to 30 columns, and 'Account N' fills 9 of them, so 21 spaces follow
  // the name.
  const QString pad(30 - 9, ' ');
  EXPECT_EQ(items, (QStringList{"   1 - Account 1" + pad, "   2 - Account 2" + pad,
                                "   3 - Account 3" + pad}));
  EXPECT_EQ(dialog.account_box()->currentIndex(), 0);
  // Rates show right-aligned in 10 columns with four decimals: 1 becomes four spaces then
  // '1.0000'.
  EXPECT_EQ(dialog.old_rate_edit()->displayText(), "    1.0000");
  EXPECT_EQ(dialog.new_rate_edit()->displayText(), "    1.0000");
  // From defaults to the first day of the clock's year, and Through defaults to the clock's own
  // day.
  EXPECT_EQ(dialog.from_edit()->text(), "01/01/27");
  EXPECT_EQ(dialog.through_edit()->text(), "02/15/27");
  EXPECT_TRUE(dialog.action_button()->isEnabled());
  EXPECT_EQ(dialog.action_button()->text(), "Apply");
  // Showing the dialog with accounts present raises no message.
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_TRUE(dialog.findChild<QLabel*>("Label6")->text().startsWith("This option is provided"));
  EXPECT_TRUE(dialog.findChild<QLabel*>("Label7")->text().startsWith("The selected account"));
}

TEST_F(RateChangeDialogTest, TheDecimalSeparatorLinesTheRateUp) {
  Open();
  RateChangeDialog dialog(*store_);
  dialog.FormShow();
  struct Case {
    const char* keys;
    const char* shown;
  } cases[] = {{"12.", "   12.0000"}, {"0.35", "    0.3500"}, {"-1.", "   -1.0000"}};
  for (const Case& c : cases) {
    Type(dialog.old_rate_edit(), c.keys);
    EXPECT_EQ(dialog.old_rate_edit()->displayText(), c.shown) << c.keys;
  }
}

// Each refusal keeps the dialog open and changes nothing.
TEST_F(RateChangeDialogTest, RefusalsChangeNothing) {
  // A single expense dated inside the default range. Its records are read back first, so the end
  // of the test can show that no refusal rescaled it.
  Add(false, {{QDate(2027, 1, 10), 1, 6000}});
  const std::vector<Rec> before = Read(false);
  Open();
  RateChangeDialog dialog(*store_);
  struct Case {
    const char* name;
    const char* old_rate;
    const char* new_rate;
    const char* from;
    bool typed_over_account;
    const char* message;
  } cases[] = {
      {"ZeroOld", "0.", "0.35", "01/01/27", false, "RATES MUST BE NON-ZERO"},
      {"ZeroNew", "0.3", "0.", "01/01/27", false, "RATES MUST BE NON-ZERO"},
      {"Equal", "0.3", "0.30", "01/01/27", false, "RATES MUST NOT BE EQUAL"},
      {"Reversed", "0.3", "0.35", "03/01/27", false,
       "Beginning date must be on or before end date."},
      {"BadDate", "0.3", "0.35", "02/30/27", false,
       "Data Conversion Error. Please check values and try again"},
      {"NoAccountChosen", "0.3", "0.35", "01/01/27", true,
       "Data Conversion Error. Please check values and try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same dialog is reused, and FormShow is called before each case as a fresh opening would
    // be.
    dialog.FormShow();
    Type(dialog.old_rate_edit(), c.old_rate);
    Type(dialog.new_rate_edit(), c.new_rate);
    // setText bypasses the check made on leaving a date box (see the Keyboard test), so an
    // impossible date such as the 30th of February reaches Apply.
    dialog.from_edit()->setText(c.from);
    // Text typed over the combo box matches none of its entries, so no account can be read from
    // it.
    if (c.typed_over_account) dialog.account_box()->setEditText("   1 - Acc");
    // Clearing the messages here means only what Apply says is compared.
    ui_.Clear();
    dialog.BtnApplyClick();
    // Exactly one message, and it is the refusal expected for this case.
    EXPECT_EQ(ui_.texts(), std::vector<QString>{c.message});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
  // The tables are closed before Read, so it reads back what was written to disk.
  store_->CloseAll();
  EXPECT_EQ(Read(false), before);
}

// Uses its own ui, store and empty data directory, so the chart has no accounts at all.
TEST_F(RateChangeDialogTest, WithoutAccountsApplyIsDisabled) {
  ScriptedUi ui;
  TempDir empty;
  CreateDataDir(empty.path());
  DataStore store(empty.path(), &ui);
  store.OpenExpenseAccounts();
  store.OpenExpenses();
  RateChangeDialog dialog(store);
  dialog.FormShow();
  // FormShow itself reports the missing accounts, once.
  EXPECT_EQ(ui.texts(), std::vector<QString>{
                            "Expense Accounts must be defined before entering Expense Records"});
  EXPECT_FALSE(dialog.action_button()->isEnabled());
  EXPECT_TRUE(dialog.cancel_button()->isEnabled());
  store.CloseAll();
}

// Old rate 0.30, new 0.35: the account's expenses from the first through
// the last day are rescaled; another account's, and the day after, are not.
TEST_F(RateChangeDialogTest, ApplyRescalesTheAccountsExpensesInTheRange) {
  // The records, in order: the day before the range, the first day of the range (account 2), the
  // same day for account 3, the last day archived, and the day after the range. Only the second
  // and fourth belong to account 2 inside the range.
  Add(false, {{QDate(2026, 12, 31), 2, 6000},
              {QDate(2027, 1, 1), 2, 6000},
              {QDate(2027, 1, 1), 3, 6000},
              {QDate(2027, 2, 15), 2, 3000, 2, /*archived=*/true},
              {QDate(2027, 2, 16), 2, 6000}});
  Open();
  RateChangeDialog dialog(*store_);
  dialog.FormShow();
  // Index 1 is account 2.
  dialog.account_box()->setCurrentIndex(1);
  Type(dialog.old_rate_edit(), "0.3");
  Type(dialog.new_rate_edit(), "0.35");
  dialog.BtnApplyClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"2 expense records changed to the new rate."});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  store_->CloseAll();
  std::vector<qint64> cents;
  for (const Rec& r : Read(false)) cents.push_back(r.cents);
  // Rescaled by 0.35/0.30: 6000 becomes 7000 and the archived 3000 becomes 3500, so archiving does
  // not shield a record.
  EXPECT_EQ(cents, (std::vector<qint64>{6000, 7000, 6000, 3500, 6000}));
  ExpectChecked();
}

TEST_F(RateChangeDialogTest, NothingInTheRangeSaysSo) {
  Open();
  RateChangeDialog dialog(*store_);
  dialog.FormShow();
  // Only the old rate is typed, so the new rate stays at 1.0000. The rates differ and pass the
  // checks, but no expense exists to change.
  Type(dialog.old_rate_edit(), "2.");
  dialog.BtnApplyClick();
  EXPECT_EQ(ui_.texts(),
            std::vector<QString>{
                "No expense of the account is dated in the range: nothing was changed."});
  // Apply still accepts, and closes the dialog, when nothing was changed.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Tab visits the fields in the order of the form, then the buttons; Enter
// applies, Escape cancels; every label names its field; help is topic 540.
TEST_F(RateChangeDialogTest, Keyboard) {
  Open();
  RateChangeDialog dialog(*store_);
  ShowActive(&dialog);
  // Collects the eight focus stops reached by pressing Tab.
  const std::vector<QWidget*> stops = TabStops(8);
  EXPECT_EQ(Names(stops), (std::vector<QString>{"ComboBox1", "MaskEdit1", "MaskEdit2", "MaskEdit3",
                                                "MaskEdit4", "BtnApply", "BtnCancel", "BitBtn1"}));
  ExpectLayoutOrder(&dialog, stops);
  // Label6 and Label7 are the explanatory texts, so they name no field.
  EXPECT_EQ(LabelBuddies(&dialog),
            (std::map<QString, QString>{{"Apply to Account:", "ComboBox1"},
                                        {"Old Expense Rate:", "MaskEdit1"},
                                        {"New Expense Rate:", "MaskEdit2"},
                                        {"Apply to Expenses Dated from:", "MaskEdit3"},
                                        {"Through:", "MaskEdit4"},
                                        {dialog.findChild<QLabel*>("Label6")->text(), ""},
                                        {dialog.findChild<QLabel*>("Label7")->text(), ""}}));
  EXPECT_EQ(HelpTopics(&dialog, [&] { dialog.help_button()->click(); }),
            std::vector<QString>{"540"});
  EXPECT_EQ(HelpTopics(&dialog, [&] { PressKey(Qt::Key_F1); }), std::vector<QString>{"540"});

  // Leaving a date box checks it and keeps the focus on a bad date.
  dialog.from_edit()->setFocus();
  // Month 13 is invalid in MM/DD/YY.
  dialog.from_edit()->setText("13/01/27");
  PressKey(Qt::Key_Tab);
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Invalid Date Entered"});
  EXPECT_EQ(QApplication::focusWidget(), dialog.from_edit());
  dialog.from_edit()->setText("01/02/27");
  PressKey(Qt::Key_Tab);
  EXPECT_EQ(FocusName(QApplication::focusWidget()), "MaskEdit4");

  // Return acts as Apply from each of these fields. The rates were never typed in this test, so
  // both are still 1.0000 and Apply refuses them as equal, which leaves the dialog open for the
  // next field.
  for (QWidget* field : std::initializer_list<QWidget*>{
           dialog.account_box(), dialog.new_rate_edit(), dialog.through_edit()}) {
    SCOPED_TRACE(FocusName(field).toStdString());
    ui_.Clear();
    field->setFocus();
    PressKey(Qt::Key_Return);  // Apply with the default rates
    EXPECT_EQ(ui_.texts(), std::vector<QString>{"RATES MUST NOT BE EQUAL"});
    EXPECT_TRUE(dialog.isVisible());
  }
  // Escape rejects, so the dialog is closed without applying anything.
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace kpr::testing
