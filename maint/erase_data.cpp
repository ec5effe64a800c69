#include "maint/erase_data.h"

#include "data/statement_tables.h"

namespace kpr {
namespace {

// Empties the open table; false (with a warning) when the engine could not.
bool Zap(DataStore& store, RecordTable table) {
  Status s = table.Zap();
  if (!s.ok()) {
    store.ui().Warn("Unable to erase " + QString::fromStdString(table.file_name()) + ": " +
                    QString::fromStdString(s.message()));
  }
  return s.ok();
}

// The bank transaction ids behind the records of a kind just erased are
// forgotten after them (a crash between leaves ids whose lines then show
// as duplicates, never records without their ids).
void ForgetIds(DataStore& store, char kind) {
  const Status s = StatementTables(store).ForgetImportedIds(kind);
  if (!s.ok()) store.ui().Warn("Unable to erase the imported transaction ids: " + QString::fromStdString(s.message()));
}

}  // namespace

void EraseData(DataStore& store) {
  UiServices& ui = store.ui();
  bool incomes_erased = false;
  bool expenses_erased = false;
  if (ui.AskOkCancel("ERASE ALL INCOME DATA?")) {
    store.OpenIncomes();
    incomes_erased = Zap(store, store.incomes());
    store.CloseAll();
    if (incomes_erased) ForgetIds(store, 'I');
  }
  if (ui.AskOkCancel("ERASE ALL EXPENSE DATA?")) {
    store.OpenExpenses();
    expenses_erased = Zap(store, store.expenses());
    store.CloseAll();
    if (expenses_erased) ForgetIds(store, 'E');
  }
  if (incomes_erased && ui.AskOkCancel("ERASE ALL INCOME ACCOUNT DEFINITIONS?")) {
    store.OpenIncomeAccounts();
    Zap(store, store.income_accounts());
    store.CloseAll();
  }
  if (expenses_erased && ui.AskOkCancel("ERASE ALL EXPENSE ACCOUNT DEFINITIONS?")) {
    store.OpenExpenseAccounts();
    Zap(store, store.expense_accounts());
    store.CloseAll();
  }
  if (incomes_erased && expenses_erased && ui.AskOkCancel("ERASE ALL FOLDER DEFINITIONS?")) {
    store.OpenFolders();
    Zap(store, store.folders());
    store.CloseAll();
  }
}

}  // namespace kpr
