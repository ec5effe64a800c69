// The main window's work: the Default Folder box, the report range, the
// record and report operations, the File Maintenance page's own
// operations, help and leaving.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "app/about_box.h"
#include "app/guarded.h"
#include "app/help_viewer.h"
#include "app/main_window.h"
#include "app/progress_box.h"
#include "classify/account_chart.h"
#include "classify/account_form.h"
#include "classify/classify_loops.h"
#include "classify/folder_form.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"
#include "ledger/entry_loops.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "maint/erase_data.h"
#include "maint/pack_tables.h"
#include "reports/report_runs.h"
#include "text/clock.h"
#include "text/date_text.h"

namespace kpr {

void MainWindow::RunOperation(const std::function<void()>& fn) {
  // The button that started the operation (by keyboard it has the focus;
  // by mouse it is the sender) gets the focus back, so the keyboard can go
  // on from there once the operation's windows are gone.
  QPointer<QWidget> from = qobject_cast<QWidget*>(sender());
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
    from = focused;
  }
  {
    struct CloseAll {
      DataStore& store;
      ~CloseAll() { store.CloseAll(); }
    } close_all{store_};
    Guarded(store_.ui(), fn);
  }
  // Any operation may have made, undone or ended an undoable change.
  RefreshUndoButton();
  QWidget* focused = QApplication::focusWidget();
  if (from != nullptr && from->isEnabled() && from->isVisible() &&
      (focused == nullptr || focused == this || !isAncestorOf(focused))) {
    from->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::SetDefaultReportRange() {
  const QDate today = Clock::Today();
  const QDate first(today.year(), today.month(), 1);
  state_.ReportFrom = QDateTime(first, QTime(0, 0));
  state_.ReportThrough = QDateTime(first.addDays(first.daysInMonth() - 1), QTime(0, 0));
}

HelpViewer* MainWindow::help_viewer() {
  if (help_ == nullptr) help_ = new HelpViewer(this);
  return help_;
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // Widgets are not changed while painting: the refill runs just after.
  if (state_.RefillFolderBox) {
    QTimer::singleShot(0, this, &MainWindow::RefillFolderBoxIfNeeded);
  }
}

void MainWindow::RefillFolderBoxIfNeeded() {
  if (!state_.RefillFolderBox) return;
  state_.RefillFolderBox = false;
  Guarded(store_.ui(), [this] {
    store_.OpenFolders();
    folder_box_->clear();
    folder_box_->addItem("  -1 - No Default");
    RecordTable t = store_.folders();
    store_.ExitOnFailure(folder_box_->AddRecords(t, store_.fol_f().FolNo, store_.fol_f().FolName));
    store_.ExitOnFailure(t.Close());
    // The Default Folder stays chosen where it still exists, wherever the
    // refill put it; a folder that is gone leaves no default, so the lists
    // and new records never use a folder that does not exist.
    int index = 0;
    for (int i = 1; i < folder_box_->count(); ++i) {
      if (FolderNumberOf(i) == state_.DefaultFolder) index = i;
    }
    state_.FolderBoxIndex = index;
    state_.DefaultFolder = FolderNumberOf(index);
    folder_box_->setCurrentIndex(index);
  });
  // The main window takes the focus back as a window does: on the control
  // that had it last (on the window itself, no control would have it).
  QWidget* last = focusWidget();
  if (last != nullptr && last != this && last->isVisible() && last->isEnabled()) {
    last->setFocus();
  } else {
    setFocus();
  }
}

int MainWindow::FolderNumberOf(int index) const {
  return NumberOfItemText(folder_box_->itemText(index)).value_or(0);
}

void MainWindow::FolderChosen(int index) {
  state_.FolderBoxIndex = index;
  state_.DefaultFolder = FolderNumberOf(index);
}

void MainWindow::RangeTextChanged(QLineEdit* edit) {
  DateField* field = edit == range_from_ ? range_from_ : range_through_;
  if (auto date = field->Value()) {
    (edit == range_from_ ? state_.ReportFrom : state_.ReportThrough) = QDateTime(*date, QTime(0, 0));
  }
}

bool MainWindow::RangeLeft(QLineEdit* edit) {
  DateField* field = edit == range_from_ ? range_from_ : range_through_;
  QDateTime& in_use = edit == range_from_ ? state_.ReportFrom : state_.ReportThrough;
  if (!field->Leave(store_.ui())) {
    // The field shows the date still in use, whichever way it was left (by
    // Tab the focus comes back to it; by a click on another page it may not).
    field->ShowDate(in_use.date());
    return false;
  }
  if (auto date = field->Value()) in_use = QDateTime(*date, QTime(0, 0));
  return true;
}

void MainWindow::FoldersClicked() {
  RunOperation([this] { EditFolders(store_, state_.SelFolder, pick_fol_, folder_form_); });
  state_.RefillFolderBox = true;
  update();
}

void MainWindow::IncomeClicked() {
  RunOperation([this] { EditIncomes(store_, state_.SelIncome, pick_inc_, income_form_); });
}

void MainWindow::ExpenseClicked() {
  RunOperation([this] { EditExpenses(store_, state_.SelExpense, pick_exp_, expense_form_); });
}

void MainWindow::AccountsClicked(AccountKind kind) {
  RunOperation([this, kind] {
    // The forms read the chart from the state on every show.
    state_.AccountKind = kind;
    EditAccounts(store_, kind, state_.SelAccount, pick_acc_, account_form_);
  });
}

void MainWindow::ChartOfAccountsClicked(bool income_chart) {
  RunOperation([this, income_chart] {
    if (income_chart) {
      store_.OpenIncomeAccounts();
    } else {
      store_.OpenExpenseAccounts();
    }
    ChartOfAccountsReport(ReportEnv(), income_chart);
  });
}

ReportEnvironment MainWindow::ReportEnv() {
  return {store_, state_.ReportFont, &printer_, this};
}

void MainWindow::SummaryClicked(bool income) {
  RunOperation([this, income] {
    store_.OpenFolders();
    if (income) {
      store_.OpenIncomes();
      store_.OpenIncomeAccounts();
    } else {
      store_.OpenExpenses();
      store_.OpenExpenseAccounts();
    }
    const ReportEnvironment env = ReportEnv();
    const QDate from = state_.ReportFrom.date(), through = state_.ReportThrough.date();
    income ? IncomeSummaryReport(env, from, through) : ExpenseSummaryReport(env, from, through);
  });
}

void MainWindow::DetailClicked(bool income, bool one_account) {
  RunOperation([this, income, one_account] {
    store_.OpenFolders();
    const AccountKind kind = income ? AccountKind::kIncome : AccountKind::kExpense;
    income ? store_.OpenIncomes() : store_.OpenExpenses();
    AccountChart(kind).Open(store_);
    std::optional<DetailAccount> account;
    if (one_account) {
      // Only Select goes on: Exit gives -1, New or the close box 0.
      state_.AccountKind = kind;
      state_.SelAccount = 0;
      store_.ui().RunModal(pick_acc_);
      if (state_.SelAccount <= 0) return;
      const AccountChart chart(kind);
      store_.ExitOnFailure(chart.table(store_).Go(static_cast<uint32_t>(state_.SelAccount)).status);
      const AccountRecord chosen = chart.Load(store_);
      account = DetailAccount{chosen.AccNo, chosen.AcDesc};
    }
    const ReportEnvironment env = ReportEnv();
    const QDate from = state_.ReportFrom.date(), through = state_.ReportThrough.date();
    income ? IncomeDetailReport(env, from, through, account)
           : ExpenseDetailReport(env, from, through, account);
  });
}

void MainWindow::GeneralLedgerClicked() {
  RunOperation([this] {
    store_.OpenFolders();
    store_.OpenExpenses();
    store_.OpenIncomes();
    GeneralLedgerReport(ReportEnv(), state_.ReportFrom.date(),
                        state_.ReportThrough.date());
  });
}

void MainWindow::ProfitClicked(bool weekly) {
  RunOperation([this, weekly] {
    store_.OpenFolders();
    store_.OpenExpenses();
    store_.OpenIncomes();
    store_.OpenExpenseAccounts();
    store_.OpenIncomeAccounts();
    ProfitReport(ReportEnv(), weekly, state_.ReportFrom.date(),
                 state_.ReportThrough.date());
  });
}

void MainWindow::ReIndexClicked() {
  RunOperation([this] { store_.RebuildIndexes(false); });
}

void MainWindow::PackClicked() {
  RunOperation([this] { PackTables(store_); });
}

void MainWindow::EraseDataClicked() {
  RunOperation([this] { EraseData(store_); });
  state_.RefillFolderBox = true;
  update();
}

void MainWindow::ShowAbout() {
  state_.SplashMode = false;
  about_->SetSplashMode(false);
  store_.ui().RunModal(about_);
}

void MainWindow::ShowHelp(const QString& topic) {
  // Over a modal form the help window belongs to the form, so that it can
  // be used while the form waits.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != help_) {
    auto* viewer = new HelpViewer(modal);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->ShowTopic(topic);
    return;
  }
  help_viewer()->ShowTopic(topic);
}

void MainWindow::Leave() {
  if (left_) return;
  left_ = true;
  if (store_.PackPending() && !store_.read_only()) {
    Guarded(store_.ui(), [this] { PackTables(store_); });
  }
  store_.CloseAll();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Leave();
  if (help_ != nullptr) help_->close();
  event->accept();
}

}  // namespace kpr
