// The main window's Find: the Find window over the books, each record it
// opens shown in the same edit form its pick list opens.
#include "app/main_window.h"
#include "find/find_charts.h"
#include "find/find_window.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"

namespace kpr {

void MainWindow::FindClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    store_.OpenIncomeAccounts();
    store_.OpenExpenseAccounts();
    store_.OpenFolders();
    FindCharts charts;
    const Status s = LoadFindCharts(store_, &charts);
    store_.CloseAll();
    if (!s.ok()) {
      ui.Warn(QString::fromStdString(s.message()));
      return;
    }
    // The form opens on the record as the pick list's Enter opens it: its
    // tables open, the selection code on the record.
    auto open_record = [this](EntryKind kind, uint32_t recno) {
      if (kind == EntryKind::kIncome) {
        if (!store_.OpenIncomes() || !store_.OpenFolders() || !store_.OpenIncomeAccounts()) return;
        state_.SelIncome = static_cast<int>(recno);
        store_.ui().RunModal(income_form_);
      } else {
        if (!store_.OpenExpenses() || !store_.OpenFolders() || !store_.OpenExpenseAccounts()) return;
        state_.SelExpense = static_cast<int>(recno);
        store_.ui().RunModal(expense_form_);
      }
      store_.CloseAll();
    };
    FindWindow window(store_, ui, std::move(charts), open_record, this);
    connect(&window, &FindWindow::HelpRequested, this, &MainWindow::ShowHelp);
    ui.RunModal(&window);
  });
}

}  // namespace kpr
