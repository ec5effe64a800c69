/*
 * Opens the command's record table, FOLDER and the matching chart of accounts in turn, stops at
 * the first that fails, and otherwise runs the shared pick-and-edit loop.
 */
#include "ledger/entry_loops.h"

#include "forms/pick_edit_loop.h"

namespace kpr {

void EditIncomes(DataStore& store, int& selection, QDialog* pick, QDialog* form) {
  if (!store.OpenIncomes() || !store.OpenFolders() || !store.OpenIncomeAccounts()) return;
  RunPickEditLoop(store.ui(), selection, pick, form);
}

void EditExpenses(DataStore& store, int& selection, QDialog* pick, QDialog* form) {
  if (!store.OpenExpenses() || !store.OpenFolders() || !store.OpenExpenseAccounts()) return;
  RunPickEditLoop(store.ui(), selection, pick, form);
}

}  // namespace kpr
