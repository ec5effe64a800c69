/*
 * Fills the income and expense tables with fixed records for search tests. They include archived,
 * deleted and undated incomes, a negative expense, and accented and plain spellings of similar
 * names. Each record is appended blank, stored, flushed, and deleted only where its entry says so.
 */
#include "tests/support/find_book.h"

#include <gtest/gtest.h>

#include "data/store_access.h"
#include "data/table_names.h"

namespace kpr::testing {
namespace {

QDateTime Day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime()); }
Money Cents(qint64 c) { return Money::FromCents(c); }

// An income to store, with flags for deleting it afterwards or blanking its date.
struct Income {
  IncomeRecord r;
  bool deleted = false;
  bool no_date = false;
};

struct Expense {
  ExpenseRecord r;
  bool deleted = false;
};

// IncAcc, IncDate, IncDesc, IncAmt, FolNo, IncImp, Archive.
const Income kIncomes[] = {
    {{1, Day(2025, 3, 1), "Café Müller", Cents(10000), 1, false, false}},         // I1
    {{2, Day(2025, 3, 15), "Invoice 17", Cents(25050), 2, false, false}},         // I2
    {{1, Day(2025, 4, 1), "CAFE MULLER INC", Cents(9999), 1, false, true}},       // I3 archived
    {{1, Day(2025, 3, 31), "Deleted café", Cents(10000), 1, false, false}, true}, // I4 deleted
    {{2, Day(2025, 3, 20), "No date", Cents(1000), 2, false, false}, false, true},  // I5 no date
    {{1, Day(2025, 3, 31), "Interest", Cents(10001), 2, false, false}},           // I6
};

// ExpDate, CheckNo, AccNo, FolNo, PayTo, Amount, EMemo, Archive.
const Expense kExpenses[] = {
    {{Day(2025, 3, 2), 1001, 10, 1, "Müller & Söhne", Cents(10000), "Café supplies", false}},  // E1
    {{Day(2025, 3, 31), 0, 20, 2, "Staples", Cents(4599), "paper, toner", false}},          // E2
    {{Day(2025, 4, 1), 1002, 10, 1, "Dockside", Cents(95000), "Rent for April", true}},     // E3 archived
    {{Day(2025, 3, 10), 1003, 20, 1, "Deleted cafe", Cents(10000), "Café", false}, true},   // E4 deleted
    {{Day(2025, 2, 28), 0, 10, 2, "Refund", Cents(-2000), "", false}},                      // E5
};

}  // namespace

void FillFindBook(DataStore& store) {
  store.OpenIncomes();
  RecordTable incomes = store.incomes();
  for (const Income& i : kIncomes) {
    ASSERT_TRUE(incomes.AppendBlank().ok());
    ASSERT_TRUE(store.StoreIncome(i.r).ok());
    // The date is blanked by writing empty text straight into the open table's field after
    // StoreIncome has filled it, before the flush.
    if (i.no_date) {
      Table* t = StoreAccess::OpenedTable(store, kIncomeTable);
      ASSERT_TRUE(t->SetText(store.inc_f().IncDate, "").ok());
    }
    // Each record is flushed before any Delete, so deletion acts on the record just written.
    ASSERT_TRUE(incomes.Flush().ok());
    if (i.deleted) {
      ASSERT_TRUE(incomes.Delete().ok());
    }
  }
  store.OpenExpenses();
  RecordTable expenses = store.expenses();
  for (const Expense& e : kExpenses) {
    ASSERT_TRUE(expenses.AppendBlank().ok());
    ASSERT_TRUE(store.StoreExpense(e.r).ok());
    ASSERT_TRUE(expenses.Flush().ok());
    if (e.deleted) {
      ASSERT_TRUE(expenses.Delete().ok());
    }
  }
  store.CloseAll();
}

}  // namespace kpr::testing
