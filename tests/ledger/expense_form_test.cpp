// The expense edit form: what it adds to the income form (check number,
// payee, memo), its words, and Save, add another and Delete checked with
// the engine and the data directory check.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ledger/expense_form.h"
#include "text/clock.h"
#include "tests/ledger/ledger_fixture.h"

namespace kpr::testing {
namespace {

// Fixture for the expense form tests; it adds only the Type helper to the ledger fixture, whose
// tables hold folders 1, 2 and 5 and expense accounts 4 and 9.
class ExpenseFormTest : public LedgerFixture {
 protected:
  // Focuses the edit and selects all of its text before typing, so the keystrokes replace the
  // whole value instead of being inserted into it; masked edits reformat as each key arrives.
  static void Type(QLineEdit* edit, const QString& keys) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
  }
};

// Selection 0 opens the form on a new record, and folder 5 is the default folder passed in; the
// account box falls on 4, the lower of the fixture's two expense accounts.
TEST_F(ExpenseFormTest, NewRecordDefaultsAndFocusOrder) {
  OpenForExpense();
  int selection = 0, folder = 5;
  ExpenseForm form(*store_, selection, folder);
  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.objectName(), "TExpense");
  EXPECT_EQ(form.windowTitle(), "Expense");
  EXPECT_EQ(form.check_edit()->text(), "0");
  EXPECT_EQ(form.date_edit()->text(), LocaleFormats::DateToText(Clock::Today()));
  // A zero amount shows as "0.00" padded with spaces to nine characters.
  EXPECT_EQ(form.amount_edit()->displayText(), "     0.00");
  EXPECT_EQ(form.pay_to_edit()->text(), "");
  EXPECT_EQ(form.memo_edit()->text(), "");
  // Each box entry starts with the number right-aligned in four characters, then " - ".
  EXPECT_EQ(form.account_box()->currentText().left(7), "   4 - ");
  EXPECT_EQ(form.folder_box()->currentText().left(7), "   5 - ");
  EXPECT_TRUE(form.delete_button()->isHidden());
  // The fields take the focus in the order they are listed on the form.
  std::vector<QString> order;
  QWidget* w = form.check_edit();
  // Seven stops, one for each field the form lists, starting from the check number edit.
  for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
    // Skips what takes no focus and the inner edits of the boxes.
    while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->objectName().isEmpty()) {
      w = w->nextInFocusChain();
    }
    order.push_back(w->objectName());
  }
  // Check number, date, payee, amount, memo, account and folder, in that order.
  EXPECT_EQ(order, (std::vector<QString>{"MaskEdit1", "MaskEdit2", "Edit1", "MaskEdit3", "Edit2",
                                         "ComboBox1", "ComboBox2"}));
  form.hide();
  // The form reads the folder variable again on FormShow; with -1 no default folder is chosen and
  // the box falls on folder 1, the first.
  folder = -1;
  form.FormShow();
  EXPECT_EQ(form.folder_box()->currentText().left(7), "   1 - ");
}

TEST_F(ExpenseFormTest, CheckNumberIsRightAlignedOnLeavingAndEmptyIsAConversionError) {
  OpenForExpense();
  int selection = 0, folder = -1;
  ExpenseForm form(*store_, selection, folder);
  form.FormShow();
  Type(form.check_edit(), "123");
  // Leaving a valid check number succeeds and pads it to eight characters: "123" gets five leading
  // spaces.
  EXPECT_TRUE(form.MaskEdit1Exit());
  EXPECT_EQ(form.check_edit()->text(), "     123");
  Type(form.check_edit(), "123456789x");
  // The mask keeps at most eight digits, so the ninth digit and the letter are dropped.
  EXPECT_EQ(form.check_edit()->text(), "12345678");  // eight digits at most
  form.check_edit()->clear();
  // An empty check number fails the integer conversion, shows that message and stays empty instead
  // of being set to "0".
  EXPECT_FALSE(form.MaskEdit1Exit());
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"'' is not a valid integer value"});
  EXPECT_EQ(form.check_edit()->text(), "");
  ui_.Clear();
  // After the failed conversion Save shows the general conversion error, and ExpenseCount below
  // confirms no record was appended.
  form.BtnSaveClick();
  EXPECT_EQ(ui_.texts(),
            std::vector<QString>{"Data Conversion Error. Please check values and try again"});
  ExpectConsistent();
  EXPECT_EQ(ExpenseCount(), 0u);
}

// Tab and Backtab into a masked field select all of it, so typed keys replace the whole value; the
// amount "-12.5" shows as "   -12.50".
TEST_F(ExpenseFormTest, TabIntoAMaskedFieldSelectsItSoTypingReplacesTheValue) {
  OpenForExpense();
  int selection = 0, folder = -1;
  ExpenseForm form(*store_, selection, folder);
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.pay_to_edit()->setFocus();
  QTest::keyClick(form.pay_to_edit(), Qt::Key_Tab);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form.amount_edit());
  QTest::keyClicks(form.amount_edit(), "-12.5");
  EXPECT_EQ(form.amount_edit()->displayText(), "   -12.50");
  QTest::keyClick(form.amount_edit(), Qt::Key_Backtab);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form.pay_to_edit());
  QTest::keyClick(form.pay_to_edit(), Qt::Key_Backtab);
  QApplication::processEvents();
  QTest::keyClicks(form.date_edit(), "0704");
  // The selected date is replaced from its start, and the mask supplies the slashes after the
  // month and the day.
  EXPECT_EQ(form.date_edit()->text(), "07/04/");
  form.hide();
}

TEST_F(ExpenseFormTest, TypedTwoDigitYearsAreStoredInTheCenturyWindow) {
  // Today is fixed so the century chosen for a two-digit year does not depend on when the test
  // runs.
  Clock::SetFixed(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
  struct Case {
    const char* typed;
    QDate stored;
  } cases[] = {{"030426", QDate(2026, 3, 4)},
               {"123199", QDate(1999, 12, 31)},
               {"010286", QDate(1986, 1, 2)},
               {"070166", QDate(2066, 7, 1)}};
  OpenForExpense();
  int selection = 0, folder = -1;
  ExpenseForm form(*store_, selection, folder);
  for (const Case& c : cases) {
    // Reset to 0 on each pass so every Save appends a new record instead of writing over the one
    // saved before.
    selection = 0;
    form.FormShow();
    Type(form.date_edit(), c.typed);
    EXPECT_TRUE(form.MaskEdit2Exit()) << c.typed;
    // Declining to add another lets Save finish and write the new record's number into selection.
    ui_.Answer(false);
    form.BtnSaveClick();
    ASSERT_GT(selection, 0) << c.typed;
    EXPECT_TRUE(store_->expenses().Go(static_cast<uint32_t>(selection)).ok());
    // The date field is read back as its raw text, year, month and day with no separators.
    EXPECT_EQ(store_->expenses().Text(store_->exp_f().ExpDate), c.stored.toString("yyyyMMdd"))
        << c.typed;
  }
  ExpectConsistent();
}

TEST_F(ExpenseFormTest, AmountSeparatorAndColourAndHelpTopic530) {
  OpenForExpense();
  int selection = 0, folder = -1;
  ExpenseForm form(*store_, selection, folder);
  form.FormShow();
  // Typing the decimal point fills in the cents, so "12." shows as "    12.00".
  Type(form.amount_edit(), "12.");
  EXPECT_EQ(form.amount_edit()->displayText(), "    12.00");
  Type(form.amount_edit(), "-8.");
  // Red is checked only after End moves the cursor past the typed "-8.".
  QTest::keyClick(form.amount_edit(), Qt::Key_End);
  EXPECT_TRUE(form.amount_is_red());
  // The help button does not open help itself; it emits HelpRequested with the topic, 530 for this
  // form.
  QSignalSpy help(&form, &ExpenseForm::HelpRequested);
  form.findChild<QToolButton*>("BitBtn1")->click();
  ASSERT_EQ(help.count(), 1);
  EXPECT_EQ(help.at(0).at(0).toString(), "530");
}

TEST_F(ExpenseFormTest, AddAnotherClearsCheckPayeeAmountAndMemoButKeepsTheRest) {
  OpenForExpense();
  int selection = 0, folder = 2;
  ExpenseForm form(*store_, selection, folder);
  form.FormShow();
  Type(form.check_edit(), "123");
  form.date_edit()->setText("03/04/26");
  form.pay_to_edit()->setText("  Hardware Store ");
  Type(form.amount_edit(), "-45.");
  form.memo_edit()->setText("nails");
  form.account_box()->setCurrentIndex(1);
  // Answering yes to add another saves the record, then clears check number, payee, amount and
  // memo while keeping date, account and folder, and leaves selection at 0.
  ui_.Answer(true);
  form.BtnSaveClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Add another expense record?"});
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(form.check_edit()->text(), "0");
  EXPECT_EQ(form.pay_to_edit()->text(), "");
  EXPECT_EQ(form.amount_edit()->displayText(), "     0.00");
  EXPECT_EQ(form.memo_edit()->text(), "");
  EXPECT_EQ(form.date_edit()->text(), "03/04/26");
  EXPECT_EQ(form.account_box()->currentIndex(), 1);
  EXPECT_EQ(form.folder_box()->currentText().left(4), "   2");
  ui_.Answer(false);
  Type(form.amount_edit(), "20.");
  form.BtnSaveClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The second Save closes the form and sets selection to 2, the second record's number.
  EXPECT_EQ(selection, 2);
  ExpectConsistent();
  const ExpenseRecord first = ReadExpense(1);
  EXPECT_EQ(first.CheckNo, 123);
  EXPECT_EQ(first.ExpDate.date(), QDate(2026, 3, 4));
  // The payee is stored padded, so it is compared trimmed.
  EXPECT_EQ(first.PayTo.trimmed(), "Hardware Store");
  EXPECT_EQ(first.Amount, Money::FromCents(-4500));
  EXPECT_EQ(first.EMemo.trimmed(), "nails");
  // Box index 1 is account 9, the second of the fixture's expense accounts 4 and 9.
  EXPECT_EQ(first.AccNo, 9);
  EXPECT_EQ(first.FolNo, 2);
  const ExpenseRecord second = ReadExpense(2);
  EXPECT_EQ(second.CheckNo, 0);
  EXPECT_EQ(second.PayTo.trimmed(), "");
  EXPECT_EQ(second.EMemo.trimmed(), "");
  EXPECT_EQ(second.Amount, Money::FromCents(2000));
  // The second record keeps account 9 from the box left unchanged by add another.
  EXPECT_EQ(second.AccNo, 9);
}

TEST_F(ExpenseFormTest, EditClearsArchiveAndDeleteAsksNothing) {
  // An archived record with account 4, folder 1, amount 5 and check number 77.
  const uint32_t rec = AddExpense(QDate(2026, 2, 2), 4, 1, 5, "payee", 77, true);
  OpenForExpense();
  int selection = static_cast<int>(rec), folder = -1;
  ExpenseForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_FALSE(form.delete_button()->isHidden());
  // A loaded check number is not padded, since only leaving the field right-aligns it.
  EXPECT_EQ(form.check_edit()->text(), "77");
  EXPECT_EQ(form.account_box()->currentText().left(4), "   4");
  // Index 2 is folder 5 of folders 1, 2 and 5.
  form.folder_box()->setCurrentIndex(2);
  form.BtnSaveClick();
  // Saving an existing record asks nothing and keeps selection on that record, and Archive is
  // cleared on the saved record.
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(selection, int(rec));
  ExpectConsistent();
  ExpenseRecord r = ReadExpense(rec);
  EXPECT_FALSE(r.Archive);
  EXPECT_EQ(r.FolNo, 5);
  EXPECT_EQ(r.CheckNo, 77);

  // ExpectConsistent closed every table, so they are opened again before the form is shown a
  // second time.
  OpenForExpense();
  form.FormShow();
  // Delete asks no question, only marks the record deleted, resets selection to 0 and sets
  // PackPending on the store.
  form.BtnDeleteClick();
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(selection, 0);
  EXPECT_TRUE(store_->PackPending());
  ExpectConsistent();
  EXPECT_TRUE(ExpenseDeleted(rec));
}

TEST_F(ExpenseFormTest, MissingAccountsOrFoldersAreNamedAndDisableSave) {
  struct Case {
    bool accounts;
    const char* message;
  } cases[] = {{true, "Expense Accounts must be defined before entering Expense Records"},
               {false, "Folders must be defined before entering Expense Records"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Only the table to be emptied is opened, so Zap works on it alone.
    c.accounts ? store_->OpenExpenseAccounts() : store_->OpenFolders();
    ASSERT_TRUE((c.accounts ? store_->expense_accounts() : store_->folders()).Zap().ok());
    store_->CloseAll();
    OpenForExpense();
    int selection = 0, folder = -1;
    ExpenseForm form(*store_, selection, folder);
    form.FormShow();
    EXPECT_EQ(ui_.texts(), std::vector<QString>{c.message});
    // With either table empty the form names the missing table and leaves Save disabled.
    EXPECT_FALSE(form.save_button()->isEnabled());
    store_->CloseAll();
    ui_.Clear();
    // Puts an expense account back so that the next case fails only on its missing folders.
    AddAccounts(false, {4});
  }
}

}  // namespace
}  // namespace kpr::testing
