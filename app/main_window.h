// The main window: four pages of picture buttons from which every operation
// starts, the Default Folder box, the report range, the program settings and
// the progress box. Each operation opens the tables it needs, runs, and
// closes them all again; no table stays open while the window is idle.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPrinter>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "data/data_store.h"
#include "forms/date_field.h"
#include "forms/field_check.h"
#include "forms/numbered_choice_box.h"
#include "reports/report_frame.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;

namespace kpr {

class AboutBox;
class AccountForm;
class DriveDirChooser;
class ArchiveDialog;
class PaymentImportDialog;
class RateChangeDialog;
class FolderForm;
class ExpenseForm;
class IncomeForm;
class PickExpenseForm;
class PickIncomeForm;
class HelpViewer;
class PickAccountForm;
class PickFolderForm;
class ProgressBox;
class SetupPage;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kSplashMilliseconds = 1728;
  // Said once at the start in a data directory that cannot be written.
  static constexpr const char* kReadOnlyWarning =
      "The data directory is read-only: changes cannot be saved.";

  explicit MainWindow(DataStore& store, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Runs before the window is first shown. False when the program must end
  // (the tables are missing, or another copy uses the directory); the
  // message has been shown then. A data directory that cannot be written
  // is used read-only (DataStore::set_read_only), with every operation
  // that writes disabled; books there that would need mending first end
  // the program through its fatal path, saying why.
  bool StartUp();
  void set_splash_milliseconds(int ms) { splash_ms_ = ms; }

  AppState& state() { return state_; }
  DataStore& store() { return store_; }
  ProgressBox* progress_box() { return progress_; }
  SetupPage* setup_page() { return setup_; }
  AboutBox* about_box() { return about_; }
  HelpViewer* help_viewer();
  QPrinter* printer() { return &printer_; }

  // The Default Folder box.
  void RefillFolderBoxIfNeeded();
  void FolderChosen(int index);
  // The report range edits: text changed, and leaving the field.
  void RangeTextChanged(QLineEdit* edit);
  bool RangeLeft(QLineEdit* edit);
  // Sets ReportFrom and ReportThrough to the current month.
  void SetDefaultReportRange();

  // The classification loops: folders, expense accounts, income accounts.
  void FoldersClicked();
  void IncomeClicked();
  void ExpenseClicked();
  void AccountsEClicked() { AccountsClicked(AccountKind::kExpense); }
  void AccountsIClicked() { AccountsClicked(AccountKind::kIncome); }
  // The chart of accounts report of the income chart (ACCI) or the expense
  // chart (ACC).
  void ChartOfAccountsClicked(bool income_chart);
  // Expense Summary / Income Summary: FOLDER, the records and the chart open.
  void SummaryClicked(bool income);
  // BtnGLRpt: FOLDER, EXP5 and INC5 open.
  void GeneralLedgerClicked();
  // Weekly / Monthly Profit: FOLDER, EXP5, INC5, ACC and ACCI open. The
  // monthly report starts on the first of the month without changing the
  // report range.
  void ProfitClicked(bool weekly);
  // Expense / Income Detail, over all accounts or (one_account) the account
  // chosen in the account pick list first.
  void DetailClicked(bool income, bool one_account);
  PickFolderForm* pick_folder_form() const { return pick_fol_; }
  FolderForm* folder_form() const { return folder_form_; }
  PickAccountForm* pick_account_form() const { return pick_acc_; }
  AccountForm* account_form() const { return account_form_; }
  PickIncomeForm* pick_income_form() const { return pick_inc_; }
  IncomeForm* income_form() const { return income_form_; }
  PickExpenseForm* pick_expense_form() const { return pick_exp_; }
  ExpenseForm* expense_form() const { return expense_form_; }

  // The bulk changes: BtnImport (INC5, FOLDER and ACCI open), BtnRateChange
  // (ACC and EXP5 open), BtnArchive and BtnDeArchive (the dialog opens its
  // own tables), and BtnUndo, which asks before undoing the last of them
  // and is enabled only while there is one to undo.
  void ImportClicked();
  // BtnImportStatement: the statement import, which opens its own tables,
  // its lines going to the Default Folder unless the user says otherwise.
  void ImportStatementClicked();
  // BtnFind and Ctrl+F: the Find window over every record, whatever its
  // folder, account or year.
  void FindClicked();
  void RateChangeClicked();
  void ArchiveClicked() { ArchiveOrDeArchive(true); }
  void DeArchiveClicked() { ArchiveOrDeArchive(false); }
  void UndoClicked();
  PaymentImportDialog* payment_import_dialog() const { return payment_import_; }
  RateChangeDialog* rate_change_dialog() const { return rate_change_; }
  ArchiveDialog* archive_dialog() const { return archive_; }

  // Operations of the File Maintenance page. Backup, restore and upgrade
  // ask for a directory in the drive and directory chooser first.
  void BackupClicked();
  void RestoreClicked();
  void UpgradeClicked();
  DriveDirChooser* drive_dir_chooser() const { return drive_dir_; }
  void ReIndexClicked();
  // BtnExportBooks and File > Export Books...: the books for an
  // accountant's tools, also from books that are only read.
  void ExportBooksClicked();
  void PackClicked();
  void EraseDataClicked();
  void ShowAbout();
  void ShowHelp(const QString& topic);

  // Leaving the program: the exit test, and the pack when records were
  // deleted. Called when the window closes.
  void Leave();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowSplash();
  [[noreturn]] void RefuseReadOnlyBooks(const QString& dir, const DataStore::RepairNeeded& repair);
  // What a report run needs besides its tables: font, printer, parent.
  ReportEnvironment ReportEnv();
  // The folder number of an item of the Default Folder box (-1: none).
  int FolderNumberOf(int index) const;
  struct ButtonSpec {
    const char* name;
    const char* icon;
    const char* label;
    const char* hint;
    void (MainWindow::*handler)();  // nullptr: not built yet, disabled
    bool writes = false;  // kWrites: disabled while the books are read-only
  };
  static constexpr bool kWrites = true;
  void AddPictureButtons(QWidget* page, QGridLayout* grid, std::initializer_list<ButtonSpec> buttons);
  QWidget* BuildIncomeExpensePage();
  QWidget* BuildReportPage();
  QWidget* BuildMaintenancePage();
  QWidget* PageWithHelp(QWidget* content, const QString& topic, const QString& name);
  void BuildMenus();
  void ShowReportMenu(QMenu* menu, QToolButton* button);
  void BuildClassificationForms();
  void AccountsClicked(AccountKind kind);
  void BuildBulkDialogs();
  void ArchiveOrDeArchive(bool archive);
  // BtnUndo is enabled while the last bulk change can be undone.
  void RefreshUndoButton();
  // Runs an operation and closes every table afterwards, whatever happens.
  void RunOperation(const std::function<void()>& fn);

  DataStore& store_;
  AppState state_;
  QPrinter printer_;
  QTabWidget* pages_ = nullptr;
  ProgressBox* progress_ = nullptr;
  SetupPage* setup_ = nullptr;
  AboutBox* about_ = nullptr;
  HelpViewer* help_ = nullptr;
  PickFolderForm* pick_fol_ = nullptr;
  FolderForm* folder_form_ = nullptr;
  PickAccountForm* pick_acc_ = nullptr;
  PickIncomeForm* pick_inc_ = nullptr;
  IncomeForm* income_form_ = nullptr;
  PickExpenseForm* pick_exp_ = nullptr;
  ExpenseForm* expense_form_ = nullptr;
  AccountForm* account_form_ = nullptr;
  PaymentImportDialog* payment_import_ = nullptr;
  RateChangeDialog* rate_change_ = nullptr;
  ArchiveDialog* archive_ = nullptr;
  DriveDirChooser* drive_dir_ = nullptr;
  QToolButton* undo_ = nullptr;
  std::vector<QToolButton*> writing_buttons_;
  NumberedChoiceBox* folder_box_ = nullptr;
  DateField* range_from_ = nullptr;
  DateField* range_through_ = nullptr;
  QMenu* expense_menu_ = nullptr;
  QMenu* income_menu_ = nullptr;
  QMenu* profit_menu_ = nullptr;
  int splash_ms_ = kSplashMilliseconds;
  bool left_ = false;
  FieldCheck range_check_;  // of the two range fields; last, so gone first
};

}  // namespace kpr
