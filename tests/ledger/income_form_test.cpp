// The income edit form: typing into its masked fields, Save of a new and an
// existing record, the conversion error, add another, and Delete, each
// checked with the engine and the data directory check.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ledger/income_form.h"
#include "text/clock.h"
#include "tests/ledger/ledger_fixture.h"

namespace kpr::testing {
namespace {

// Fixture for the income form tests; the ledger fixture gives income accounts 3 and 7 and folders
// 1, 2 and 5.
class IncomeFormTest : public LedgerFixture {
 protected:
  // Replaces the amount's text by typing `keys` into it.
  static void TypeAmount(IncomeForm& form, const QString& keys) {
    // Focus and select-all first, so the typed keys replace the amount instead of being inserted
    // into it.
    form.amount_edit()->setFocus();
    form.amount_edit()->selectAll();
    QTest::keyClicks(form.amount_edit(), keys);
  }
};

// Selection 0 opens a new record; folder 2 is the default folder and account 3, the lower income
// account, is chosen.
TEST_F(IncomeFormTest, NewRecordDefaults) {
  OpenForIncome();
  int selection = 0, folder = 2;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(form.objectName(), "TIncome");
  EXPECT_EQ(form.windowTitle(), "Income");
  EXPECT_EQ(form.date_edit()->text(), LocaleFormats::DateToText(Clock::Today()));
  EXPECT_EQ(form.amount_edit()->displayText(), "     0.00");
  EXPECT_EQ(form.description_edit()->text(), "");
  EXPECT_EQ(form.account_box()->currentText().left(7), "   3 - ");
  EXPECT_EQ(form.folder_box()->currentText().left(7), "   2 - ");
  EXPECT_TRUE(form.delete_button()->isHidden());
  // FormShow reads the folder variable again; -1 sets no default, so the box falls on folder 1.
  folder = -1;
  form.FormShow();
  EXPECT_EQ(form.folder_box()->currentText().left(7), "   1 - ");
}

TEST_F(IncomeFormTest, DecimalSeparatorFormatsTheAmountAndNegativeIsRed) {
  OpenForIncome();
  int selection = 0, folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  // The decimal point fills in the cents: "12." shows as "    12.00" and is not red.
  TypeAmount(form, "12.");
  EXPECT_EQ(form.amount_edit()->displayText(), "    12.00");
  EXPECT_FALSE(form.amount_is_red());
  TypeAmount(form, "-45.");
  EXPECT_EQ(form.amount_edit()->displayText(), "   -45.00");
  // The red colour of a negative amount is checked once End has moved the cursor past the typed
  // text.
  QTest::keyClick(form.amount_edit(), Qt::Key_End);
  EXPECT_TRUE(form.amount_is_red());
}

TEST_F(IncomeFormTest, TypedDateIsCheckedOnLeavingAndHelpAsksForTopic510) {
  OpenForIncome();
  int selection = 0, folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  form.date_edit()->setFocus();
  form.date_edit()->selectAll();
  // The mask accepts any digits, so month 13 gets through typing; the date is checked only when
  // the field is left.
  QTest::keyClicks(form.date_edit(), "133126");
  EXPECT_EQ(form.date_edit()->text(), "13/31/26");
  // Leaving with an invalid date fails and shows "Invalid Date Entered"; a valid date then passes
  // and is kept as typed.
  EXPECT_FALSE(form.MaskEdit1Exit());
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Invalid Date Entered"});
  form.date_edit()->selectAll();
  QTest::keyClicks(form.date_edit(), "123126");
  EXPECT_TRUE(form.MaskEdit1Exit());
  EXPECT_EQ(form.date_edit()->text(), "12/31/26");
  QSignalSpy help(&form, &IncomeForm::HelpRequested);
  // Clicks the help button through its meta-object by slot name, so the test needs no knowledge of
  // the button's class; it emits topic 510.
  form.findChild<QWidget*>("BitBtn1")->metaObject()->invokeMethod(
      form.findChild<QWidget*>("BitBtn1"), "click");
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toString(), "510");
}

TEST_F(IncomeFormTest, TypingIntoTheChoiceBoxesChangesNothing) {
  OpenForIncome();
  int selection = 0, folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  const QString before = form.account_box()->currentText();
  // The account box has a line edit, but typed letters leave the chosen entry unchanged.
  QTest::keyClicks(form.account_box()->lineEdit(), "xyz");
  EXPECT_EQ(form.account_box()->currentText(), before);
}

TEST_F(IncomeFormTest, SaveNewThenAddAnotherKeepsDateAccountAndFolder) {
  OpenForIncome();
  int selection = 0, folder = 5;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  form.date_edit()->setText("03/04/26");
  TypeAmount(form, "-45.");
  // The description is stored with its padding, so it is compared trimmed.
  form.description_edit()->setText("  refund ");
  // Index 1 is income account 7, the second of 3 and 7.
  form.account_box()->setCurrentIndex(1);
  // Yes to add another saves, then clears amount and description, keeps date and account, and
  // leaves selection at 0.
  ui_.Answer(true);
  form.BtnSaveClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Add another income record?"});
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(form.amount_edit()->displayText(), "     0.00");
  EXPECT_EQ(form.description_edit()->text(), "");
  EXPECT_EQ(form.date_edit()->text(), "03/04/26");
  EXPECT_EQ(form.account_box()->currentIndex(), 1);
  ui_.Answer(false);
  TypeAmount(form, "20.");
  form.BtnSaveClick();
  // The second Save, declining another, closes the form and sets selection to the second record's
  // number, 2.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(selection, 2);
  ExpectConsistent();
  const IncomeRecord first = Read(1);
  EXPECT_EQ(first.IncDate.date(), QDate(2026, 3, 4));
  EXPECT_EQ(first.IncAmt, Money::FromCents(-4500));
  EXPECT_EQ(first.IncDesc.trimmed(), "refund");
  EXPECT_EQ(first.IncAcc, 7);
  EXPECT_EQ(first.FolNo, 5);
  // A record saved from the form is not marked imported.
  EXPECT_FALSE(first.IncImp);
  EXPECT_EQ(Read(2).IncAmt, Money::FromCents(2000));
}

TEST_F(IncomeFormTest, ConversionErrorWritesNothing) {
  OpenForIncome();
  int selection = 0, folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  // setText bypasses the typed-key handling, so an unconvertible amount reaches the exit check,
  // which names the text and reports it is not a floating point value.
  form.amount_edit()->setText("1-2");
  form.MaskEdit2Exit();
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_TRUE(ui_.texts()[0].endsWith("is not a valid floating point value"));
  ui_.Clear();
  // Save then shows the general conversion error, leaves the form open and appends nothing.
  form.BtnSaveClick();
  EXPECT_EQ(ui_.texts(),
            std::vector<QString>{"Data Conversion Error. Please check values and try again"});
  EXPECT_NE(form.result(), QDialog::Accepted);
  ExpectConsistent();
  EXPECT_EQ(Count(), 0u);
}

TEST_F(IncomeFormTest, EditKeepsImportedAndClearsArchive) {
  // An income in folder 1 for 5.00, both archived and imported.
  const uint32_t rec = AddIncome(QDate(2026, 2, 2), 1, 5, "payment", true, true);
  OpenForIncome();
  int selection = static_cast<int>(rec), folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_FALSE(form.delete_button()->isHidden());
  EXPECT_EQ(form.amount_edit()->displayText(), "     5.00");
  // Index 2 is folder 5; saving asks nothing and keeps selection on the record.
  form.folder_box()->setCurrentIndex(2);
  form.BtnSaveClick();
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(selection, int(rec));
  ExpectConsistent();
  const IncomeRecord r = Read(rec);
  // Saving keeps the imported flag but clears Archive.
  EXPECT_TRUE(r.IncImp);
  EXPECT_FALSE(r.Archive);
  EXPECT_EQ(r.FolNo, 5);
}

TEST_F(IncomeFormTest, DeleteAsksNothingAndSetsPackPending) {
  // Two records, so the check below can show Delete marks only the chosen one.
  AddIncome(QDate(2026, 2, 2), 1, 5, "one");
  const uint32_t rec = AddIncome(QDate(2026, 2, 3), 1, 6, "two");
  OpenForIncome();
  int selection = static_cast<int>(rec), folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  // Delete asks nothing, marks only this record deleted, resets selection to 0 and sets
  // PackPending.
  form.BtnDeleteClick();
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(selection, 0);
  EXPECT_TRUE(store_->PackPending());
  ExpectConsistent();
  EXPECT_TRUE(Deleted(rec));
  EXPECT_FALSE(Deleted(1));
}

TEST_F(IncomeFormTest, MissingAccountsDisableSave) {
  store_->OpenIncomeAccounts();
  // Empties the income accounts table so the form has no account to offer.
  ASSERT_TRUE(store_->income_accounts().Zap().ok());
  store_->CloseAll();
  OpenForIncome();
  int selection = 0, folder = -1;
  IncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{
                             "Income Accounts must be defined before entering Income Records"});
  EXPECT_FALSE(form.save_button()->isEnabled());
}

}  // namespace
}  // namespace kpr::testing
