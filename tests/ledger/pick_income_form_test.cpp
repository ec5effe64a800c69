// The income pick list: order, the Default Folder and Archive filter, the
// current row, and the selection code each way of leaving sets.
#include <QPushButton>
#include <QTableView>

#include "forms/pick_list_model.h"
#include "ledger/pick_income_form.h"
#include "tests/ledger/ledger_fixture.h"

namespace kpr::testing {
namespace {

// Fixture for the income pick list: four incomes, one archived, with the income table left open
// for the form.
class PickIncomeTest : public LedgerFixture {
 protected:
  // Record numbers of the rows, in order.
  static std::vector<int> RecNos(PickIncomeForm& form) {
    std::vector<int> out;
    // The last column of each row holds its record number.
    for (int i = 0; i < form.model()->rowCount(); ++i) out.push_back(form.model()->row(i).last().toInt());
    return out;
  }
  void SetUp() override {
    LedgerFixture::SetUp();
    a_ = AddIncome(QDate(2026, 3, 9), 2, 1234.5, "late");
    b_ = AddIncome(QDate(2026, 3, 1), 1, -45, "early");
    // Archived, so it is never listed.
    c_ = AddIncome(QDate(2026, 3, 5), 2, 10, "archived", true);
    d_ = AddIncome(QDate(2026, 3, 3), 2, 7, "middle");
    store_->OpenIncomes();
  }
  uint32_t a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// Rows go in date order, b_ on March 1, d_ on March 3, a_ on March 9, leaving out the archived c_;
// with selection 0 the last row is current.
TEST_F(PickIncomeTest, AllFoldersInDateOrderWithoutArchivedOnTheLastRow) {
  int selection = 0, folder = -1;
  PickIncomeForm form(*store_, selection, folder);
  EXPECT_EQ(form.objectName(), "TPickInc");
  EXPECT_EQ(form.windowTitle(), "Select Item");
  form.FormShow();
  EXPECT_EQ(RecNos(form), (std::vector<int>{int(b_), int(d_), int(a_)}));
  EXPECT_EQ(form.current_row(), 2);
  const QStringList row = form.model()->row(2);
  // Columns here are date, folder, amount padded to twelve with a thousands separator, then the
  // padded description.
  EXPECT_EQ(row.at(0), "03/09/26");
  EXPECT_EQ(row.at(1), "2");
  EXPECT_EQ(row.at(2), "    1,234.50");
  EXPECT_EQ(row.at(3).trimmed(), "late");
}

TEST_F(PickIncomeTest, DefaultFolderFiltersAndTheSelectedRecordIsCurrent) {
  // Folder 2 keeps d_ and a_; the selected d_ is made the current row, and Button1 writes it back
  // to selection.
  int selection = static_cast<int>(d_), folder = 2;
  PickIncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(RecNos(form), (std::vector<int>{int(d_), int(a_)}));
  EXPECT_EQ(form.current_row(), 0);
  form.findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(selection, int(d_));
}

TEST_F(PickIncomeTest, SelectedRecordNotListedGivesTheFirstRow) {
  // b_ is in folder 1, so it is not listed under folder 2, and the first row becomes current.
  int selection = static_cast<int>(b_), folder = 2;
  PickIncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(form.current_row(), 0);
}

TEST_F(PickIncomeTest, EmptySelectionDisablesSelectButNewAndExitWork) {
  // Folder 5 has no income, so the list is empty and both the grid and Button1 are disabled.
  int selection = 0, folder = 5;
  PickIncomeForm form(*store_, selection, folder);
  form.FormShow();
  EXPECT_EQ(form.model()->rowCount(), 0);
  EXPECT_FALSE(form.findChild<QPushButton*>("Button1")->isEnabled());
  EXPECT_FALSE(form.grid()->isEnabled());
  // Button2 leaves with selection 0, Button3 with -1.
  form.findChild<QPushButton*>("Button2")->click();
  EXPECT_EQ(selection, 0);
  form.findChild<QPushButton*>("Button3")->click();
  EXPECT_EQ(selection, -1);
}

}  // namespace
}  // namespace kpr::testing
