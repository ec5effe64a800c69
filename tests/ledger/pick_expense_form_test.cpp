// The expense pick list: date then account order, its columns, the
// Default Folder and Archive filter, and the current row.
#include <QPushButton>
#include <QTableView>

#include "forms/pick_list_model.h"
#include "ledger/pick_expense_form.h"
#include "tests/ledger/ledger_fixture.h"

namespace kpr::testing {
namespace {

// Fixture for the expense pick list: four expenses, one archived, with the expense table left open
// for the form.
class PickExpenseTest : public LedgerFixture {
 protected:
  // The last column of each row holds the record number, which gives the row order as record
  // numbers.
  static std::vector<int> RecNos(PickExpenseForm& form) {
    std::vector<int> out;
    for (int i = 0; i < form.model()->rowCount(); ++i) {
      out.push_back(form.model()->row(i).last().toInt());
    }
    return out;
  }
  void SetUp() override {
    LedgerFixture::SetUp();
    // Two of one date, the higher account written first.
    a_ = AddExpense(QDate(2026, 3, 5), 9, 2, 1234.5, "Nine", 123);
    b_ = AddExpense(QDate(2026, 3, 5), 4, 1, -12, "Four");
    // Archived, so no list shows it.
    c_ = AddExpense(QDate(2026, 3, 1), 9, 2, 3, "Archived", 0, true);
    d_ = AddExpense(QDate(2026, 3, 2), 9, 2, 7, "Early");
    store_->OpenExpenses();
  }
  uint32_t a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// Rows go by date, then by account within a date: d_ of March 2, then b_ (account 4) and a_
// (account 9) of March 5; with selection 0 the last row is current.
TEST_F(PickExpenseTest, DateThenAccountOrderWithoutArchivedOnTheLastRow) {
  int selection = 0, folder = -1;
  PickExpenseForm form(*store_, selection, folder);
  EXPECT_EQ(form.objectName(), "TPickExp");
  EXPECT_EQ(form.windowTitle(), "Select Expense");
  form.FormShow();
  EXPECT_EQ(RecNos(form), (std::vector<int>{int(d_), int(b_), int(a_)}));
  EXPECT_EQ(form.current_row(), 2);
  // Columns: date, account, folder, check number, amount padded to twelve with a thousands
  // separator, payee and record number; the payee is padded and checked trimmed below.
  EXPECT_EQ(form.model()->row(2), (QStringList{"03/05/26", "9", "2", "123", "    1,234.50",
                                               form.model()->row(2).at(5), QString::number(a_)}));
  EXPECT_EQ(form.model()->row(2).at(5).trimmed(), "Nine");
  // A record saved with no check number shows "0".
  EXPECT_EQ(form.model()->row(1).at(3), "0");
  for (const char* name : {"BtnSelect", "BtnNew", "BtnExit"}) {
    EXPECT_NE(form.findChild<QPushButton*>(name), nullptr) << name;
  }
}

TEST_F(PickExpenseTest, DefaultFolderFiltersAndTheSelectedRecordIsCurrent) {
  // Folder 2 drops b_, which is in folder 1, and the selected d_ becomes the current row.
  int selection = static_cast<int>(d_), folder = 2;
  PickExpenseForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(RecNos(form), (std::vector<int>{int(d_), int(a_)}));
  EXPECT_EQ(form.current_row(), 0);
  form.set_current_row(1);
  // Select writes the current row's record number into selection.
  form.findChild<QPushButton*>("BtnSelect")->click();
  EXPECT_EQ(selection, int(a_));
  folder = 5;
  // The folder variable is read again on FormShow; folder 5 holds no expense, so Select is
  // disabled and New sets selection to 0.
  form.FormShow();
  EXPECT_EQ(form.model()->rowCount(), 0);
  EXPECT_FALSE(form.findChild<QPushButton*>("BtnSelect")->isEnabled());
  form.findChild<QPushButton*>("BtnNew")->click();
  EXPECT_EQ(selection, 0);
}

}  // namespace
}  // namespace kpr::testing
