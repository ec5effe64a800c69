/*
 * Picks between the expense and income versions of each table, field and message, on the one flag
 * set at construction.
 */
#include "classify/account_chart.h"


namespace kpr {

bool AccountChart::Open(DataStore& store) const {
  return expense_ ? store.OpenExpenseAccounts() : store.OpenIncomeAccounts();
}

AccountRecord AccountChart::Load(const DataStore& store) const {
  return expense_ ? store.LoadExpenseAccount() : store.LoadIncomeAccount();
}

Status AccountChart::Store(DataStore& store, const AccountRecord& account) const {
  return expense_ ? store.StoreExpenseAccount(account) : store.StoreIncomeAccount(account);
}

// The account field differs by table: AccNo in the expenses, IncAcc in the incomes.
RecordTable AccountChart::OpenRecords(DataStore& store, int* account_field) const {
  if (expense_) {
    store.OpenExpenses();
    *account_field = store.exp_f().AccNo;
    return store.expenses();
  }
  store.OpenIncomes();
  *account_field = store.inc_f().IncAcc;
  return store.incomes();
}

void AccountChart::CloseRecords(DataStore& store) const {
  // It closes whichever records table OpenRecords opened; a failed close goes through
  // ExitOnFailure.
  store.ExitOnFailure((expense_ ? store.expenses() : store.incomes()).Close());
}

QString AccountChart::RenumberPiece() const {
  // The text ends in "account " so the caller appends the old number.
  return expense_ ? "ACCOUNT NUMBER CHANGED!\r\n\r\nIf you continue, all expenses in account "
                  : "ACCOUNT NUMBER CHANGED!\r\n\r\nIf you continue, all income in account ";
}

QString AccountChart::MergePiece() const {
  // The leading and trailing spaces let it sit between the caller's pieces.
  return expense_ ? " all expenses in account " : " all income in account ";
}

QString AccountChart::DeleteWarning() const {
  return QString("WARNING: All %1 assigned to this account will be deleted.\r\n\r\nARE YOU SURE "
                 "YOU WANT TO DELETE THIS ACCOUNT?")
      .arg(expense_ ? "expenses" : "income");
}

}  // namespace kpr
