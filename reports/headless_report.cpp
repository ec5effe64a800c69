#include "reports/headless_report.h"

#include "reports/chart_of_accounts_report.h"
#include "reports/report_printer.h"
#include "reports/detail_report.h"
#include "reports/general_ledger_report.h"
#include "reports/profit_report.h"
#include "reports/summary_report.h"

namespace kpr {

QFont ReportFontFrom(const QFont& base, const SettingsRecord& settings) {
  QFont font = base;
  if (!settings.FontName.trimmed().isEmpty()) font.setFamily(settings.FontName.trimmed());
  if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
  return font;
}

std::unique_ptr<ReportDocument> BuildChartOfAccountsDocument(DataStore& store, bool income_chart,
                                                             const QPrinter* printer,
                                                             const QFont& font) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  if (income_chart) {
    store.OpenIncomeAccounts();
  } else {
    store.OpenExpenseAccounts();
  }
  ReportLayout layout;
  BuildChartOfAccounts(store, income_chart, LinesPerPage(printer, font), layout);
  return layout.TakeDocument();
}

std::unique_ptr<ReportDocument> BuildSummaryDocument(DataStore& store, bool income,
                                                     const std::vector<int>& folders,
                                                     const QDate& from, const QDate& through,
                                                     const QPrinter* printer, const QFont& font) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  store.OpenSettings();
  store.LoadSettings();
  store.CloseAll();
  store.OpenFolders();
  if (income) {
    store.OpenIncomes();
    store.OpenIncomeAccounts();
  } else {
    store.OpenExpenses();
    store.OpenExpenseAccounts();
  }
  ReportLayout layout;
  if (!BuildFolderReport(store, SummaryReport(store, income),
                         MakeScope(store, folders, from, through), LinesPerPage(printer, font),
                         layout)) {
    layout.FreeReport();
    layout.StartReport(2, 2, 60);  // an empty document: no data
  }
  return layout.TakeDocument();
}

Status BuildDetailDocument(DataStore& store, bool income, const std::vector<int>& folders,
                           const QDate& from, const QDate& through, std::optional<int> account,
                           const QPrinter* printer, const QFont& font,
                           std::unique_ptr<ReportDocument>* doc) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  store.OpenSettings();
  store.LoadSettings();
  store.CloseAll();
  store.OpenFolders();
  income ? store.OpenIncomes() : store.OpenExpenses();
  std::optional<DetailAccount> chosen;
  if (account) {
    income ? store.OpenIncomeAccounts() : store.OpenExpenseAccounts();
    RecordTable chart = income ? store.income_accounts() : store.expense_accounts();
    chart.UseOrder(Order::kByNumber);
    const AccountRecord& r = income ? store.IncomeAccount : store.ExpenseAccount;
    if (chart.SeekNumber(*account) != Position::kOnRecord) {
      return Status::NotFound("no account " + std::to_string(*account));
    }
    income ? store.LoadIncomeAccount() : store.LoadExpenseAccount();
    if (r.AccNo != *account) return Status::NotFound("no account " + std::to_string(*account));
    chosen = DetailAccount{r.AccNo, r.AcDesc};
  }
  ReportLayout layout;
  if (!BuildFolderReport(store, DetailReport(store, income, chosen),
                         MakeScope(store, folders, from, through), LinesPerPage(printer, font),
                         layout)) {
    layout.FreeReport();
    layout.StartReport(2, 2, 60);
  }
  *doc = layout.TakeDocument();
  return Status::OK();
}

std::unique_ptr<ReportDocument> BuildGeneralLedgerDocument(DataStore& store,
                                                           const std::vector<int>& folders,
                                                           const QDate& from, const QDate& through,
                                                           const QPrinter* printer,
                                                           const QFont& font) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  store.OpenSettings();
  store.LoadSettings();
  store.CloseAll();
  store.OpenFolders();
  store.OpenExpenses();
  store.OpenIncomes();
  ReportLayout layout;
  BuildFolderReport(store, GeneralLedger(store), MakeScope(store, folders, from, through),
                    LinesPerPage(printer, font), layout);
  return layout.TakeDocument();
}

std::unique_ptr<ReportDocument> BuildProfitDocument(DataStore& store, bool weekly,
                                                    const std::vector<int>& folders,
                                                    const QDate& from, const QDate& through,
                                                    const QPrinter* printer, const QFont& font) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  store.OpenSettings();
  store.LoadSettings();
  store.CloseAll();
  store.OpenFolders();
  store.OpenExpenses();
  store.OpenIncomes();
  store.OpenExpenseAccounts();
  store.OpenIncomeAccounts();
  ReportLayout layout;
  if (!BuildFolderReport(store, Profit(store, weekly),
                         MakeScope(store, folders, ProfitStart(from, weekly), through),
                         LinesPerPage(printer, font), layout)) {
    layout.FreeReport();
    layout.StartReport(2, 2, 60);
  }
  return layout.TakeDocument();
}

std::vector<int> FolderNumbers(DataStore& store) {
  struct CloseAll {
    DataStore& store;
    ~CloseAll() { store.CloseAll(); }
  } close_all{store};
  store.OpenFolders();
  std::vector<int> out;
  RecordTable t = store.folders();
  t.ForEachLive([&] {
    out.push_back(static_cast<int>(t.Long(store.fol_f.FolNo)));
    return true;
  });
  return out;
}

}  // namespace kpr
