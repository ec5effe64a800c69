// The main window's construction: pages, menus and the wiring of controls.
#include "app/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QDir>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "bulk/archive_dialog.h"
#include "bulk/payment_import_dialog.h"
#include "bulk/rate_change_dialog.h"
#include "classify/account_form.h"
#include "classify/folder_form.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"
#include "forms/field_check.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "maint/drive_dir_chooser.h"
#include "app/guarded.h"
#include "app/help_viewer.h"
#include "app/picture_button.h"
#include "app/progress_box.h"
#include "app/setup_page.h"
#include "text/program_name.h"

namespace kpr {
namespace {

// Lays the widgets out left to right with no margins and a trailing stretch, so they keep their
// natural widths and gather at the left however wide the row becomes.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch(1);
  return row;
}

}  // namespace

// Builds the four pages in tab order, the progress box under them and the menus, then the forms
// and dialogs, each created once with this window as parent.
MainWindow::MainWindow(DataStore& store, QWidget* parent)
    : QMainWindow(parent), store_(store), printer_(QPrinter::HighResolution) {
  setObjectName("TFormMain");
  setWindowTitle(kProgramName);
  auto* central = new QWidget(this);
  central->setObjectName("MainBackground");
  // Navy around the pages; the pages themselves keep the desktop's colours.
  central->setStyleSheet("QWidget#MainBackground { background-color: #000080; }");

  pages_ = new QTabWidget(central);
  pages_->setObjectName("PageControl1");
  pages_->setAccessibleName("Pages");
  pages_->setAutoFillBackground(true);
  // SetupPage shares state_ and printer_, which already exist here because they are declared
  // before the widget members.
  setup_ = new SetupPage(store_, state_, &printer_);
  // Each page wrapped with its own Help button gets a topic number: income and expenses 500,
  // reports 600, maintenance 400; the setup page asks for its topics itself through HelpRequested.
  pages_->addTab(PageWithHelp(BuildIncomeExpensePage(), "500", "IncomeExpensePage"),
                 "Income and Expenses");
  pages_->addTab(PageWithHelp(BuildReportPage(), "600", "ReportPage"), "Report Generation");
  setup_->setObjectName("SetupPage");
  pages_->addTab(setup_, "Program Setup");
  pages_->addTab(PageWithHelp(BuildMaintenancePage(), "400", "MaintenancePage"),
                 "File Maintenance");
  connect(setup_, &SetupPage::HelpRequested, this, &MainWindow::ShowHelp);

  progress_ = new ProgressBox(central);
  progress_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  // Stretch factor 1 gives the pages all extra room; the progress box below keeps its natural
  // height.
  layout->addWidget(pages_, 1);
  layout->addWidget(progress_);
  setCentralWidget(central);
  BuildMenus();

  about_ = new AboutBox(this);
  BuildClassificationForms();
  BuildBulkDialogs();
  drive_dir_ = new DriveDirChooser(store_.ui(), this);
  // The chooser starts at the store's directory made absolute, so a relative directory is resolved
  // against the current one.
  drive_dir_->set_home(QDir(QString::fromStdString(store_.directory())).absolutePath());
  // Both shortcuts belong to the window, so Find and Help work from whichever page is showing.
  connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, &MainWindow::FindClicked);
  auto* help_key = new QShortcut(QKeySequence::HelpContents, this);
  connect(help_key, &QShortcut::activated, this, [this] {
    // Indexed by the current tab, so the order must follow the addTab calls above; tab 2, the
    // setup page, gets 300.
    static const char* kTopics[] = {"500", "600", "300", "400"};
    ShowHelp(kTopics[pages_->currentIndex()]);
  });
  resize(660, 420);
}

MainWindow::~MainWindow() = default;

// Puts the content above a right-aligned Help button whose object name carries the topic, for
// example BtnHelp500; the topic is captured by value, so each button keeps its own.
QWidget* MainWindow::PageWithHelp(QWidget* content, const QString& topic, const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(content, 1);
  auto* help = new QPushButton("Help", page);
  help->setObjectName("BtnHelp" + topic);
  layout->addWidget(help, 0, Qt::AlignRight);
  connect(help, &QPushButton::clicked, this, [this, topic] { ShowHelp(topic); });
  return page;
}

void MainWindow::AddPictureButtons(QWidget* page, QGridLayout* grid,
                                   std::initializer_list<ButtonSpec> buttons) {
  int i = 0;
  for (const ButtonSpec& b : buttons) {
    QToolButton* button = MakePictureButton(page, b.name, b.icon, b.label, b.hint);
    // A button without a handler is still shown, but marked unavailable instead of connected.
    if (b.handler == nullptr) {
      MarkNotAvailable(button);
    } else {
      connect(button, &QToolButton::clicked, this, b.handler);
    }
    // Writing buttons are gathered so that all of them can be switched together when the books are
    // read-only.
    if (b.writes) writing_buttons_.push_back(button);
    // Four to a row in the order given: the ninth button, at i = 8, goes to row 8 / 4 = 2, column
    // 8 % 4 = 0.
    grid->addWidget(button, i / 4, i % 4);
    ++i;
  }
}

QWidget* MainWindow::BuildIncomeExpensePage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // The record forms come next.
  AddPictureButtons(
      page, grid,
      {{"BtnIncome", "income", "Income", "Add, Edit or Delete Income", &MainWindow::IncomeClicked},
       {"BtnAccountI", "account_income", "Income\nAccounts",
        "Setup Income Accounts (classifications)", &MainWindow::AccountsIClicked},
       {"BtnFolders", "folders", "Folders", "Setup Folders (Income/Expense Groups)",
        &MainWindow::FoldersClicked},
       {"BtnAccountE", "account_expense", "Expense\nAccounts",
        "Setup Expense Accounts (Classifications)", &MainWindow::AccountsEClicked},
       {"BtnExpense", "expense", "Expenses", "Add, Edit or Delete Expenses",
        &MainWindow::ExpenseClicked},
       {"BtnImport", "import", "Import\nPayments", "Import Income Data from TARN VANTO program.",
        &MainWindow::ImportClicked, kWrites},
       {"BtnImportStatement", "statement_import", "Import\nStatement",
        "Import a bank or card statement (CSV, OFX, QFX, QIF).", &MainWindow::ImportStatementClicked,
        kWrites},
       {"BtnRateChange", "rate_change", "Rate\nChange", "Adjust rate based expense amounts.",
        &MainWindow::RateChangeClicked, kWrites},
       {"BtnFind", "find", "Find", "Find income and expenses by text, amount, date, account or folder (Ctrl+F)",
        &MainWindow::FindClicked}});
  // It is not editable and its keys are filtered in eventFilter, so a folder changes only through
  // the list; activated fires only on the user's choice, not when code refills the box.
  folder_box_ = new NumberedChoiceBox("FolderCBox", /*editable=*/false, page);
  folder_box_->setAccessibleName("Default Folder");  // its name, not its value
  folder_box_->setToolTip("Change to limit view to a single folder");
  folder_box_->setMinimumWidth(260);
  folder_box_->installEventFilter(this);
  connect(folder_box_, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::FolderChosen);
  auto* label = new QLabel("Default Folder", page);
  label->setBuddy(folder_box_);
  auto* box = new QWidget(page);
  auto* box_layout = new QVBoxLayout(box);
  box_layout->setContentsMargins(0, 0, 0, 0);
  box_layout->addWidget(label);
  box_layout->addWidget(folder_box_);
  // Below the two full rows of buttons, in the right-hand column.
  grid->addWidget(box, 2, 3, 1, 1, Qt::AlignTop);
  // Column 4 and row 3 stay empty and take the extra space, keeping the grid packed into the
  // top-left corner.
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(3, 1);
  return page;
}

QWidget* MainWindow::BuildReportPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  QToolButton* exp = MakePictureButton(page, "BtnExpRpt", "expense_report", "Expense\nReports",
                                       "Expense reports");
  QToolButton* prof = MakePictureButton(page, "BtnProfRpt", "profit_report", "Profit", "Profit reports");
  QToolButton* gl = MakePictureButton(page, "BtnGLRpt", "general_ledger", "General\nLedger",
                                      "General ledger");
  QToolButton* inc = MakePictureButton(page, "BtnIncRpt", "income_report", "Income\nReports",
                                       "Income reports");
  grid->addWidget(exp, 0, 0);
  grid->addWidget(prof, 0, 1);
  grid->addWidget(gl, 0, 2);
  grid->addWidget(inc, 0, 3);
  // Each report button opens its menu from itself; the general ledger button has no menu and runs
  // its report directly.
  connect(exp, &QToolButton::clicked, this, [this, exp] { ShowReportMenu(expense_menu_, exp); });
  connect(inc, &QToolButton::clicked, this, [this, inc] { ShowReportMenu(income_menu_, inc); });
  connect(prof, &QToolButton::clicked, this, [this, prof] { ShowReportMenu(profit_menu_, prof); });
  connect(gl, &QToolButton::clicked, this, &MainWindow::GeneralLedgerClicked);

  range_from_ = new DateField("MaskEdit1", page);
  range_through_ = new DateField("MaskEdit2", page);
  // Both range fields get the same two hooks: RangeLeft as the check range_check_ runs when the
  // field is left, and RangeTextChanged on every edit; e is captured by value, so each lambda
  // keeps its own field.
  for (DateField* e : {range_from_, range_through_}) {
    e->setMaximumWidth(96);
    range_check_.Watch(e, [this, e] { return RangeLeft(e); });
    connect(e, &QLineEdit::textChanged, this, [this, e] { RangeTextChanged(e); });
  }
  auto* from_label = new QLabel("Report From:", page);
  from_label->setBuddy(range_from_);
  auto* through_label = new QLabel("Through:", page);
  through_label->setBuddy(range_through_);
  // The four widgets share row 1 across the four button columns, under the report buttons.
  grid->addWidget(Row(page, {from_label, range_from_, through_label, range_through_}),
                  1, 0, 1, 4);
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(2, 1);
  return page;
}

QWidget* MainWindow::BuildMaintenancePage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  AddPictureButtons(
      page, grid,
      {{"BtnBackup", "backup", "Backup", "Backup Data Files", &MainWindow::BackupClicked},
       {"BtnRestore", "restore", "Restore", "Restore Data from Backup", &MainWindow::RestoreClicked,
        kWrites},
       {"BtnArchive", "archive", "Archive", "Archive Old Data Records", &MainWindow::ArchiveClicked,
        kWrites},
       {"BtnDeArchive", "dearchive", "De-Archive", "Restore data records from Archive",
        &MainWindow::DeArchiveClicked, kWrites},
       {"BtnReIndex", "reindex", "Rebuild\nIndexes", "Rebuild Index Files",
        &MainWindow::ReIndexClicked, kWrites},
       {"BtnPack", "pack", "Pack", "Physically remove deleted records.", &MainWindow::PackClicked,
        kWrites},
       {"BtnEraseData", "erase", "Erase Data", "Use to clear sample data.",
        &MainWindow::EraseDataClicked, kWrites},
       {"BtnUpgrade", "upgrade", "Upgrade", "Import Version 3 or 4 data.",
        &MainWindow::UpgradeClicked, kWrites},
       {"BtnUndo", "undo", "Undo Last\nBulk Change", "Undo the last rate change, import or archive.",
        &MainWindow::UndoClicked, kWrites},
       {"BtnExportBooks", "export_books", "Export\nBooks",
        "Export Books... for an accountant (CSV, hledger, ledger, beancount)",
        &MainWindow::ExportBooksClicked}});
  // Found by object name once the buttons exist, so renaming BtnUndo in the list above would leave
  // undo_ null.
  undo_ = page->findChild<QToolButton*>("BtnUndo");
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(3, 1);
  return page;
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  // Export Books is reached both from this menu and from the maintenance page button, and both
  // share one handler.
  file->addAction("E&xport Books...", this, &MainWindow::ExportBooksClicked);
  file->addSeparator();
  // close sends the window's close event, which leads to closeEvent.
  file->addAction("&Exit", this, &QWidget::close);
  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction("&About", this, &MainWindow::ShowAbout);
  help->addSeparator();
  help->addAction("&Help", this, [this] { ShowHelp("contents"); });

  // The report menus pop up from their buttons; reports not built yet are
  // disabled.
  expense_menu_ = new QMenu(this);
  expense_menu_->setObjectName("ExpenseReportMenu");
  income_menu_ = new QMenu(this);
  income_menu_->setObjectName("IncomeReportMenu");
  profit_menu_ = new QMenu(this);
  profit_menu_->setObjectName("ProfitReportMenu");
  // The bool arguments choose the side, true being income; DetailClicked's second argument limits
  // the report to one account picked first, and ProfitClicked's true means weekly.
  expense_menu_->addAction("Expense &Summary", this, [this] { SummaryClicked(false); });
  expense_menu_->addAction("Expense &Detail", this, [this] { DetailClicked(false, false); });
  expense_menu_->addAction("&Account Detail", this, [this] { DetailClicked(false, true); });
  income_menu_->addAction("Income &Summary", this, [this] { SummaryClicked(true); });
  income_menu_->addAction("Income &Detail", this, [this] { DetailClicked(true, false); });
  income_menu_->addAction("&Account Detail", this, [this] { DetailClicked(true, true); });
  profit_menu_->addAction("&Weekly Profit", this, [this] { ProfitClicked(true); });
  profit_menu_->addAction("&Monthly Profit", this, [this] { ProfitClicked(false); });
  for (QMenu* m : {expense_menu_, income_menu_, profit_menu_}) {
    m->setToolTipsVisible(true);
    for (QAction* a : m->actions()) {
      if (!a->isEnabled()) a->setToolTip("Not available in this version yet.");
    }
  }
  // Added after the tooltip pass, which therefore never looks at these two actions.
  expense_menu_->addAction("&Chart of Accounts", this, [this] { ChartOfAccountsClicked(false); });
  income_menu_->addAction("&Chart of Accounts", this, [this] { ChartOfAccountsClicked(true); });
}

void MainWindow::BuildClassificationForms() {
  // Each pick list and its edit form receive the same AppState field (SelFolder, SelAccount,
  // SelIncome or SelExpense), and the account pair also the same AccountKind; the income and
  // expense pairs also get DefaultFolder.
  pick_fol_ = new PickFolderForm(store_, state_.SelFolder, this);
  folder_form_ = new FolderForm(store_, state_.SelFolder, this);
  pick_acc_ = new PickAccountForm(store_, state_.SelAccount, state_.AccountKind, this);
  account_form_ = new AccountForm(store_, state_.SelAccount, state_.AccountKind, this);
  // The list is typed as the base class so that the two different form pointers can go through one
  // loop.
  for (DefinitionForm* form : std::initializer_list<DefinitionForm*>{folder_form_, account_form_}) {
    connect(form, &DefinitionForm::HelpRequested, this, &MainWindow::ShowHelp);
  }
  pick_inc_ = new PickIncomeForm(store_, state_.SelIncome, state_.DefaultFolder, this);
  income_form_ = new IncomeForm(store_, state_.SelIncome, state_.DefaultFolder, this);
  pick_exp_ = new PickExpenseForm(store_, state_.SelExpense, state_.DefaultFolder, this);
  expense_form_ = new ExpenseForm(store_, state_.SelExpense, state_.DefaultFolder, this);
  for (EntryForm* form : std::initializer_list<EntryForm*>{income_form_, expense_form_}) {
    connect(form, &EntryForm::HelpRequested, this, &MainWindow::ShowHelp);
  }
  // F1 in a pick list asks for the list's topic.
  for (PickListForm* pick : std::initializer_list<PickListForm*>{pick_fol_, pick_acc_, pick_inc_, pick_exp_}) {
    connect(pick, &PickListForm::HelpRequested, this, &MainWindow::ShowHelp);
  }
}

void MainWindow::BuildBulkDialogs() {
  payment_import_ = new PaymentImportDialog(store_, this);
  rate_change_ = new RateChangeDialog(store_, this);
  archive_ = new ArchiveDialog(store_, state_.ArchiveMode, this);
  // All three bulk dialogs send help requests to ShowHelp through the signal they share from
  // BulkDialog.
  for (BulkDialog* dialog : std::initializer_list<BulkDialog*>{payment_import_, rate_change_, archive_}) {
    connect(dialog, &BulkDialog::HelpRequested, this, &MainWindow::ShowHelp);
  }
}

void MainWindow::ShowReportMenu(QMenu* menu, QToolButton* button) {
  // Clicked, the menu opens at the pointer; opened by keyboard (the pointer
  // elsewhere, perhaps outside the window), below its button with its first
  // item current, as a keyboard user looks for it.
  if (button->underMouse()) {
    menu->popup(QCursor::pos());
    return;
  }
  const QList<QAction*> actions = menu->actions();
  // The second argument puts the first item at the given point, and setActiveAction below
  // highlights it, so Enter or the arrow keys act at once; an empty menu pops up with nothing
  // current.
  menu->popup(button->mapToGlobal(QPoint(0, button->height())),
              actions.isEmpty() ? nullptr : actions.first());
  if (!actions.isEmpty()) menu->setActiveAction(actions.first());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folder_box_ && (event->type() == QEvent::KeyPress ||
                                 event->type() == QEvent::ShortcutOverride)) {
    // Alt combinations, such as Alt+Down that opens the list, still reach the box; every other key
    // is eaten here.
    auto* key = static_cast<QKeyEvent*>(event);
    // Typing changes nothing; only the list (opened with the mouse or the
    // arrow keys with Alt) chooses a folder.
    if (!(key->modifiers() & Qt::AltModifier)) return true;
  }
  // Every other event, and every other watched object, goes on to the usual handling.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kpr
