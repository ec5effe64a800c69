// The income and expense buttons of the main window: the pick-and-edit
// loops with scripted forms, the current row after a save and after a
// delete, and the tables closed afterwards.
#include <QLineEdit>

#include "app/main_window.h"
#include "forms/pick_list_model.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/main_window_loop.h"

namespace kpr::testing {
namespace {

// Each test queues its scripted form steps with Next, then presses a main window button that runs
// them.
class EntryLoopTest : public LedgerFixture {
 protected:
  MainWindow& Start() { return loop_.Start(*store_, ui_); }
  // Closes the loop before the fixture's own teardown runs, the reverse of the order they were set
  // up in.
  void TearDown() override {
    loop_.Close();
    LedgerFixture::TearDown();
  }
  // Queues one step for the next form of type T the loop opens; the steps run in the order they
  // were queued.
  template <typename T>
  void Next(std::function<void(T&)> fn) {
    MainWindowLoop::Next(ui_, std::move(fn));
  }

  MainWindowLoop loop_;
};

// The new income dated 03/05/26 sorts between those of 03/01 and 03/09, so as record 3 it is row 1
// of three; once it is deleted, two rows stay and row 1 stays current.
TEST_F(EntryLoopTest, SavedRowIsCurrentThenTheLastRowAfterDelete) {
  AddIncome(QDate(2026, 3, 1), 1, 5, "first");
  AddIncome(QDate(2026, 3, 9), 1, 6, "last");
  MainWindow& w = Start();
  int start_row = -1, saved_row = -1, after_delete_row = -1, rows_after_delete = -1;
  Next<PickIncomeForm>([&](PickIncomeForm& p) {
    start_row = p.current_row();
    p.BtnNewClick();
  });
  Next<IncomeForm>([this](IncomeForm& f) {
    f.date_edit()->setText("03/05/26");
    f.amount_edit()->setText("     7.00");
    // Scripts false as the answer to the question the save asks.
    ui_.Answer(false);
    f.BtnSaveClick();
  });
  Next<PickIncomeForm>([&](PickIncomeForm& p) {
    saved_row = p.current_row();
    p.PickRow();
  });
  Next<IncomeForm>([](IncomeForm& f) { f.BtnDeleteClick(); });
  Next<PickIncomeForm>([&](PickIncomeForm& p) {
    after_delete_row = p.current_row();
    rows_after_delete = p.model()->rowCount();
    p.BtnExitClick();
  });
  // Runs the queued steps until the last one exits the pick form.
  w.IncomeClicked();
  EXPECT_FALSE(ui_.modals_left());
  EXPECT_EQ(start_row, 1);
  EXPECT_EQ(saved_row, 1);
  EXPECT_EQ(rows_after_delete, 2);
  EXPECT_EQ(after_delete_row, 1);
  EXPECT_FALSE(store_->AnyTableOpen());
  EXPECT_TRUE(store_->PackPending());
  // Record 3 is the one appended by the save, so it alone is deleted and keeps the amount typed,
  // 7.00 as 700 cents.
  for (uint32_t r = 1; r <= 3; ++r) {
    const IncomeRecord rec = Read(r);
    EXPECT_EQ(Deleted(r), r == 3) << r;
    if (r == 3) {
      EXPECT_EQ(rec.IncAmt, Money::FromCents(700));
    }
  }
  ExpectConsistent();
}

// The new expense dated 03/09/26 comes after the one of 03/01, so it is saved as row 1 of two; row
// 0 is then picked and deleted, which leaves row 0 current.
TEST_F(EntryLoopTest, ExpenseLoopAddsEditsAndDeletes) {
  AddExpense(QDate(2026, 3, 1), 4, 1, 5, "first");
  MainWindow& w = Start();
  int saved_row = -1, rows = -1, after_delete_row = -1;
  Next<PickExpenseForm>([](PickExpenseForm& p) { p.BtnNewClick(); });
  Next<ExpenseForm>([this](ExpenseForm& f) {
    f.check_edit()->setText("501");
    f.date_edit()->setText("03/09/26");
    f.amount_edit()->setText("    99.95");
    ui_.Answer(false);
    f.BtnSaveClick();
  });
  Next<PickExpenseForm>([&](PickExpenseForm& p) {
    saved_row = p.current_row();
    rows = p.model()->rowCount();
    p.set_current_row(0);
    p.PickRow();
  });
  Next<ExpenseForm>([](ExpenseForm& f) { f.BtnDeleteClick(); });
  Next<PickExpenseForm>([&](PickExpenseForm& p) {
    after_delete_row = p.current_row();
    p.BtnExitClick();
  });
  w.ExpenseClicked();
  EXPECT_FALSE(ui_.modals_left());
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(saved_row, 1);
  EXPECT_EQ(after_delete_row, 0);
  EXPECT_FALSE(store_->AnyTableOpen());
  EXPECT_TRUE(store_->PackPending());
  EXPECT_TRUE(ExpenseDeleted(1));
  EXPECT_FALSE(ExpenseDeleted(2));
  EXPECT_EQ(ReadExpense(2).CheckNo, 501);
  EXPECT_EQ(ReadExpense(2).Amount, Money::FromCents(9995));
  ExpectConsistent();
}

}  // namespace
}  // namespace kpr::testing
