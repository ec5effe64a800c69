// kpr_screenshots: starts the main window on a data directory as the
// program does, and writes a picture of each page, the about box, the
// folder and account forms, the bulk change dialogs, the bank statement
// import's three steps (on a statement it writes to a temporary directory),
// the export of the books
// and help; the profit reports' viewers also on their Chart tab.
// usage: kpr_screenshots DATADIR OUTDIR
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QPrinter>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/about_box.h"
#include "app/dialog_ui_services.h"
#include "app/help_viewer.h"
#include "app/kpr_application.h"
#include "app/main_window.h"
#include "bulk/archive_dialog.h"
#include "bulk/payment_import_dialog.h"
#include "bulk/rate_change_dialog.h"
#include "data/chart_lists.h"
#include "export/books_export.h"
#include "export/books_export_dialog.h"
#include "find/find_charts.h"
#include "find/find_window.h"
#include "maint/drive_dir_chooser.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "reports/headless_report.h"
#include "reports/profit_chart.h"
#include "reports/report_printer.h"
#include "reports/report_viewer.h"
#include "statement/statement_file_page.h"
#include "statement/statement_import_dialog.h"
#include "classify/account_form.h"
#include "classify/folder_form.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"

// Drives the main window on the given data directory and writes a PNG of each of its pages and
// forms into the output directory, printing each picture's path on its own line. Everything after
// StartUp runs in one single-shot timer callback inside the event loop, so the window is shown and
// laid out before any grab. Each form is shot with just the tables it reads opened, and CloseAll
// runs before the next one. A failed save, a failed build or an empty report adds to failures, and
// the exit status is 1 when failures is above zero.
int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  kpr::KprApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: kpr_screenshots DATADIR OUTDIR\n");
    return 1;
  }
  // Made absolute and created up front (mkpath also makes missing parents); if creating it fails,
  // every later save fails and is counted.
  const QString out = QDir(argv[2]).absolutePath();
  QDir().mkpath(out);
  kpr::DialogUiServices ui;
  // The UI services exist before the store and window that use them, but they get their parent and
  // progress box only once the window exists.
  app.set_ui(&ui);
  kpr::DataStore store(argv[1], &ui);
  kpr::MainWindow window(store);
  ui.set_parent(&window);
  ui.set_progress(window.progress_box());
  // No splash delay, so StartUp returns as soon as the data is open.
  window.set_splash_milliseconds(0);
  if (!window.StartUp()) return 1;
  window.show();
  auto* pages = window.findChild<QTabWidget*>("PageControl1");
  // Matched to the tabs by index, in tab order.
  const char* names[] = {"income-expenses", "reports", "setup", "maintenance"};
  int failures = 0;
  // The callback captures main's locals by reference; they live until app.exec() returns. The 500
  // ms lets the shown window finish its first layout and paint.
  QTimer::singleShot(500, [&] {
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      // Lets the newly selected tab lay out and paint before it is grabbed.
      QApplication::processEvents();
      const QString file = out + "/" + names[i] + ".png";
      // save picks the PNG format from the extension and returns false on failure. The path is
      // printed either way.
      if (!window.grab().save(file)) ++failures;
      std::printf("%s\n", file.toUtf8().constData());
    }
    window.about_box()->show();
    QApplication::processEvents();
    const QString about = out + "/about.png";
    if (!window.about_box()->grab().save(about)) ++failures;
    std::printf("%s\n", about.toUtf8().constData());
    window.about_box()->hide();
    // The classification forms, on the first folder and account.
    auto shoot = [&](QDialog* form, const char* name) {
      form->show();
      QApplication::processEvents();
      const QString file = out + "/" + name + ".png";
      if (!form->grab().save(file)) ++failures;
      std::printf("%s\n", file.toUtf8().constData());
      form->hide();
    };
    store.OpenFolders();
    // Right after opening, the table's current record number is the one the folder forms take as
    // selected.
    window.state().SelFolder = static_cast<int>(store.folders().RecNo());
    shoot(window.pick_folder_form(), "pick-folder");
    shoot(window.folder_form(), "folder-form");
    store.CloseAll();
    // The kind is set before the account forms are shown, so they work on the expense accounts.
    window.state().AccountKind = kpr::AccountKind::kExpense;
    store.OpenExpenseAccounts();
    window.state().SelAccount = static_cast<int>(store.expense_accounts().RecNo());
    shoot(window.pick_account_form(), "pick-account");
    shoot(window.account_form(), "account-form");
    store.CloseAll();
    store.OpenIncomes();
    store.OpenFolders();
    store.OpenIncomeAccounts();
    window.state().SelIncome = static_cast<int>(store.incomes().RecNo());
    shoot(window.pick_income_form(), "pick-income");
    shoot(window.income_form(), "income-form");
    store.CloseAll();
    store.OpenExpenses();
    store.OpenFolders();
    store.OpenExpenseAccounts();
    window.state().SelExpense = static_cast<int>(store.expenses().RecNo());
    shoot(window.pick_expense_form(), "pick-expense");
    shoot(window.expense_form(), "expense-form");
    store.CloseAll();
    // The drive and directory chooser as the backup shows it.
    window.drive_dir_chooser()->SetUp("Choose Backup Drive & Directory", "Backup",
                                      QString::fromStdString(store.directory()));
    // The chooser is set up with its caption, its purpose and the data directory as its start.
    shoot(window.drive_dir_chooser(), "drive-dir-chooser");
    // The bulk change dialogs, with the tables their buttons open.
    store.OpenExpenseAccounts();
    store.OpenExpenses();
    shoot(window.rate_change_dialog(), "rate-change");
    store.CloseAll();
    store.OpenIncomes();
    store.OpenFolders();
    store.OpenIncomeAccounts();
    shoot(window.payment_import_dialog(), "payment-import");
    store.CloseAll();
    // The same dialog is shot twice, once per mode, so ArchiveMode must be set before each show.
    window.state().ArchiveMode = true;
    shoot(window.archive_dialog(), "archive");
    window.state().ArchiveMode = false;
    shoot(window.archive_dialog(), "dearchive");
    // The statement import: a card statement of the sample's last weeks,
    // with payees the books know, one line already in them and one new.
    QTemporaryDir statements;
    const QString csv = statements.filePath("december.csv");
    QFile file(csv);
    // With no usable temporary directory no steps are shot, and one failure is counted instead.
    if (statements.isValid() && file.open(QIODevice::WriteOnly)) {
      file.write("Date,Description,Memo,Amount\n"
                 "12/10/2026,Staples,\"Paper, toner\",-42.71\n"
                 "12/11/2026,County Gazette,Classified ad,-64.00\n"
                 "12/11/2026,Riverside Clinic,Invoice 2291,1250.00\n"
                 "12/12/2026,Harbor Electric,December bill,-132.45\n"
                 "12/12/2026,Staples,Printer ink,-58.20\n"
                 "12/13/2026,Maple Street Books,Invoice 2293,875.50\n");
      file.close();
      // The dialog lives on the stack and is built on the store's current state and the default
      // folder.
      kpr::StatementImportDialog statement(store, window.state().DefaultFolder, &window);
      statement.resize(1180, 560);
      statement.show();
      QApplication::processEvents();
      // Shown once: showing it again would start it over at the file step.
      auto grab = [&](const char* name) {
        QApplication::processEvents();
        const QString picture = out + "/" + name + ".png";
        if (!statement.grab().save(picture)) ++failures;
        std::printf("%s\n", picture.toUtf8().constData());
      };
      // The path is typed before the first grab, so the file step shows it. Each NextClicked moves
      // one step: file, then mapping, then preview.
      statement.file_page()->path_edit()->setText(csv);
      grab("statement-file");
      statement.NextClicked();
      grab("statement-mapping");
      statement.NextClicked();
      grab("statement-preview");
      // Closes the dialog without importing the statement.
      statement.reject();
    } else {
      std::fprintf(stderr, "statement: no temporary file\n");
      ++failures;
    }
    // The export of the books, with a range and one folder unticked.
    {
      store.OpenFolders();
      std::vector<kpr::FolderRecord> folder_records;
      // If listing fails, a failure is counted but the dialog is still shot with whatever records
      // were read.
      if (!kpr::ListFolders(store, &folder_records).ok()) ++failures;
      store.CloseAll();
      kpr::BooksExportDialog books(folder_records, window.state().ReportFrom.date(),
                                   window.state().ReportThrough.date(), ui, &window);
      // Unticking both "all" boxes puts the range and the folder list in use. The second folder is
      // unticked only when there are at least two.
      books.all_dates_box()->setChecked(false);
      books.all_folders_box()->setChecked(false);
      if (books.folder_list()->count() > 1) books.folder_list()->item(1)->setCheckState(Qt::Unchecked);
      shoot(&books, "export-books");
    }
    // The Find window on a word of the sample's records.
    {
      kpr::FindCharts charts;
      store.OpenIncomeAccounts();
      store.OpenExpenseAccounts();
      store.OpenFolders();
      if (!kpr::LoadFindCharts(store, &charts).ok()) ++failures;
      store.CloseAll();
      // The callback for an opened entry does nothing here.
      kpr::FindWindow find(store, ui, charts, [](kpr::EntryKind, uint32_t) {}, &window);
      find.text_edit()->setText("rent");
      find.show();
      // Waits for the search to finish so that the grab shows its results.
      find.WaitForSearch();
      QApplication::processEvents();
      const QString file = out + "/find.png";
      if (!find.grab().save(file)) ++failures;
      std::printf("%s\n", file.toUtf8().constData());
    }
    // The report viewer on every report, all folders, this year to date.
    const std::vector<int> folders = kpr::FolderNumbers(store);
    // From 1 January of the current year through today.
    const QDate through = QDate::currentDate(), from(through.year(), 1, 1);
    const QFont font = window.state().ReportFont;
    QPrinter* printer = window.printer();
    // The lines that fit on one page with this printer and font. Every report builder paginates
    // with it.
    const int lines = kpr::LinesPerPage(printer, font);
    store.OpenIncomeAccounts();
    // Top moves to the first income account and the program exits if that fails. Its AccNo feeds
    // the account detail report.
    store.ExitOnFailure(store.income_accounts().Top().status);
    const int income_account = store.LoadIncomeAccount().AccNo;
    store.CloseAll();
    // Each profit builder writes its periods here. The chart lambdas read them by reference right
    // after the same report was built, so each chart shows that report's own periods.
    kpr::ProfitPeriods profit;  // the last profit report's periods, for its chart
    // A failed build resets the document, so the loop sees null and reports no data.
    auto detail = [&](bool income, std::optional<int> account) {
      std::unique_ptr<kpr::ReportDocument> doc;
      if (!kpr::BuildDetailDocument(store, income, folders, from, through, account, lines, &doc)
               .ok()) {
        doc.reset();
      }
      return doc;
    };
    // The builders run one at a time, in this order, inside the loop.
    const std::pair<const char*, std::function<std::unique_ptr<kpr::ReportDocument>()>> reports[] = {
        {"chart-of-accounts",
         [&] { return kpr::BuildChartOfAccountsDocument(store, false, lines); }},
        {"income-summary",
         [&] { return kpr::BuildSummaryDocument(store, true, folders, from, through, lines); }},
        {"expense-summary",
         [&] { return kpr::BuildSummaryDocument(store, false, folders, from, through, lines); }},
        {"income-detail", [&] { return detail(true, std::nullopt); }},
        {"expense-detail", [&] { return detail(false, std::nullopt); }},
        {"income-account-detail", [&] { return detail(true, income_account); }},
        {"general-ledger",
         [&] { return kpr::BuildGeneralLedgerDocument(store, folders, from, through, lines); }},
        {"weekly-profit",
         [&] { return kpr::BuildProfitDocument(store, true, folders, from, through, lines, &profit); }},
        {"monthly-profit",
         [&] { return kpr::BuildProfitDocument(store, false, folders, from, through, lines, &profit); }},
    };
    for (const auto& [name, build] : reports) {
      const std::unique_ptr<kpr::ReportDocument> doc = build();
      // A null or empty document is logged to stderr and counted, and that report is skipped.
      if (!doc || doc->Empty()) {
        std::fprintf(stderr, "%s: no data\n", name);
        ++failures;
        continue;
      }
      // Only the names ending "-profit" (weekly and monthly) get a chart. The others get a
      // ChartMaker whose make and describe are left unset.
      const bool charted = QString(name).endsWith("-profit");
      kpr::ChartMaker chart;
      if (charted) {
        chart.make = [&profit, &font] { return kpr::MakeProfitChart(profit, font); };
        chart.describe = [&profit] { return kpr::ProfitChartDescription(profit); };
      }
      // Built per report on the stack, so it is gone before the next report is built.
      kpr::ReportViewer viewer(*doc, font, printer, ui, &window, chart);
      viewer.resize(1000, 720);
      viewer.show();
      QApplication::processEvents();
      const QString file = out + "/report-" + name + ".png";
      if (!viewer.grab().save(file)) ++failures;
      std::printf("%s\n", file.toUtf8().constData());
      if (charted) {
        // Switches the viewer to its Chart tab for a second picture with a "-chart" suffix.
        viewer.ShowChart(true);
        QApplication::processEvents();
        const QString chart_file = out + "/report-" + name + "-chart.png";
        if (!viewer.grab().save(chart_file)) ++failures;
        std::printf("%s\n", chart_file.toUtf8().constData());
      }
      viewer.hide();
    }
    // Opens the help viewer on topic "500".
    window.ShowHelp("500");
    QApplication::processEvents();
    const QString help = out + "/help.png";
    if (!window.help_viewer()->grab().save(help)) ++failures;
    std::printf("%s\n", help.toUtf8().constData());
    // With Qt's default quit-on-last-window-closed, closing the main window lets app.exec()
    // return.
    window.close();
  });
  app.exec();
  return failures == 0 ? 0 : 1;
}
