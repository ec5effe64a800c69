// The main window's bulk changes: the rate change, the payment import, the
// statement import, archive and de-archive, and the undo of the last of
// them.
#include <QToolButton>
#include <optional>

#include "app/guarded.h"
#include "app/main_window.h"
#include "bulk/archive_dialog.h"
#include "bulk/bulk_undo.h"
#include "bulk/payment_import_dialog.h"
#include "bulk/rate_change_dialog.h"
#include "statement/statement_import_dialog.h"

namespace kpr {

// The payment import needs the income, folder and income account tables open before its dialog is
// shown; RunOperation closes them all again once the dialog returns.
void MainWindow::ImportClicked() {
  RunOperation([this] {
    store_.OpenIncomes();
    store_.OpenFolders();
    store_.OpenIncomeAccounts();
    store_.ui().RunModal(payment_import_);
  });
}

// The dialog starts from the current Default Folder and gets the main window's help, so Help
// inside it opens the same help viewer.
void MainWindow::ImportStatementClicked() {
  RunOperation([this] {
    // Made afresh each time: nothing of the last file stays behind.
    StatementImportDialog dialog(store_, state_.DefaultFolder, this);
    connect(&dialog, &StatementImportDialog::HelpRequested, this, &MainWindow::ShowHelp);
    store_.ui().RunModal(&dialog);
  });
}

void MainWindow::RateChangeClicked() {
  RunOperation([this] {
    store_.OpenExpenseAccounts();
    store_.OpenExpenses();
    store_.ui().RunModal(rate_change_);
  });
}

// The mode goes into the shared state before the one archive dialog is shown, so a single dialog
// serves both archive and de-archive.
void MainWindow::ArchiveOrDeArchive(bool archive) {
  state_.ArchiveMode = archive;
  RunOperation([this] { store_.ui().RunModal(archive_); });
}

void MainWindow::UndoClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    // With no recorded bulk change the user is told so and nothing is asked or changed.
    const std::optional<UndoableChange> change = LastBulkChange(store_);
    if (!change) {
      ui.Inform("There is no bulk change to undo.");
      return;
    }
    // Declining the question leaves the books untouched.
    if (!ui.AskYesNo(UndoQuestion(*change))) return;
    long restored = 0;
    const Status status = UndoLastBulkChange(store_, &restored);
    if (!status.ok()) {
      ui.Warn(QString::fromStdString(status.message()));
      return;
    }
    // The count picks its noun: restored 1 gives "1 record restored.", restored 3 gives "3 records
    // restored."
    ui.Inform(change->name + " undone: " + QString::number(restored) +
              (restored == 1 ? " record" : " records") + " restored.");
  });
}

// can_undo is only ever set by the lookup, so a read-only store, or a lookup that never sets it,
// leaves the Undo button disabled.
void MainWindow::RefreshUndoButton() {
  bool can_undo = false;
  if (!store_.read_only()) {
    Guarded(store_.ui(), [this, &can_undo] { can_undo = LastBulkChange(store_).has_value(); });
  }
  undo_->setEnabled(can_undo);
}

}  // namespace kpr
