// The main window's export of the books: the Export Books window, then the
// export into the file chosen there, with the progress box.
#include "app/main_window.h"
#include "data/chart_lists.h"
#include "export/books_export.h"
#include "export/books_export_dialog.h"

namespace kpr {

void MainWindow::ExportBooksClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    store_.OpenFolders();
    std::vector<FolderRecord> folders;
    // The dialog's folder choices come from this list; if it cannot be read, the user is warned
    // and no dialog appears.
    Status s = ListFolders(store_, &folders);
    if (!s.ok()) {
      ui.Warn(QString::fromStdString(s.message()));
      return;
    }
    // The dialog starts on the main window's report range.
    BooksExportDialog dialog(std::move(folders), state_.ReportFrom.date(), state_.ReportThrough.date(),
                             ui, this);
    connect(&dialog, &BooksExportDialog::HelpRequested, this, &MainWindow::ShowHelp);
    // Cancelling returns before the record tables are opened, so nothing is written.
    if (ui.RunModal(&dialog) != QDialog::Accepted) return;
    store_.OpenIncomes();
    store_.OpenExpenses();
    store_.OpenIncomeAccounts();
    store_.OpenExpenseAccounts();
    BooksExportResult result;
    // The export writes into the path the user chose in the dialog and fills in the counts shown
    // below.
    s = ExportBooksToFile(store_, dialog.request(), dialog.path().toStdString(), &result);
    if (!s.ok()) {
      ui.Warn(QString::fromStdString(s.message()) + "\nNothing was exported.");
      return;
    }
    QString text = QString("%1 income and %2 expense records exported to %3.")
                       .arg(result.incomes)
                       .arg(result.expenses)
                       .arg(dialog.path());
    // With 5 incomes, 3 expenses and 2 undated records, the message gets a second line about the 2
    // left out; with none undated it stays one line.
    if (result.undated > 0) {
      text += QString("\n%1 records without a valid date were left out.").arg(result.undated);
    }
    ui.Inform(text);
  });
}

}  // namespace kpr
