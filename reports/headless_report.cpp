/*
 * Builds report documents without a window, from a DataStore. Each folder report builder names the
 * tables its report needs and hands a FolderReport to BuildFolderDocument. That function reads and
 * applies the settings, opens the folders and those tables, and runs BuildFolderReport into a
 * ReportLayout that streams to the given sink. A ClosesAll guard closes every table when a builder
 * leaves its scope. ReportFontFrom and FolderNumbers serve callers that need the report font or
 * the folder list.
 */
#include "reports/headless_report.h"

#include <functional>

#include "reports/chart_of_accounts_report.h"
#include "reports/detail_report.h"
#include "reports/general_ledger_report.h"
#include "reports/profit_report.h"
#include "reports/summary_report.h"

namespace kpr {

QFont ReportFontFrom(const QFont& base, const SettingsRecord& settings) {
  QFont font = base;
  // A blank or whitespace-only font name keeps the base family; a size of 0 or below keeps the
  // base size.
  if (!settings.FontName.trimmed().isEmpty()) font.setFamily(settings.FontName.trimmed());
  if (settings.FontSize > 0) font.setPointSize(settings.FontSize);
  return font;
}

namespace {

// Every table opened for a headless report is closed however it ends.
struct ClosesAll {
  DataStore& store;
  ~ClosesAll() { store.CloseAll(); }
};

// A folder report as the program builds it: the settings read and put in
// force (the fiscal year), `open` opening the report's tables, then the frame. The
// document has no line when the scan found nothing.
std::unique_ptr<ReportDocument> BuildFolderDocument(DataStore& store,
                                                    const std::function<void()>& open,
                                                    const FolderReport& report,
                                                    const std::vector<int>& folders,
                                                    const QDate& from, const QDate& through,
                                                    int lines_per_page,
                                                    const ReportLineSink& stream) {
  ClosesAll close_all{store};
  store.OpenSettings();
  store.UseSettings(store.LoadSettings());
  // The settings table is closed right after its record is put in force, so only the folders and
  // the report's own tables are open during the build.
  store.CloseAll();
  store.OpenFolders();
  open();
  ReportLayout layout;
  layout.StreamTo(stream);
  // The bool result is dropped: an empty scan shows up as a document with no line.
  BuildFolderReport(store, report, MakeScope(store, folders, from, through), lines_per_page,
                    layout);
  return layout.TakeDocument();
}

}  // namespace

std::unique_ptr<ReportDocument> BuildChartOfAccountsDocument(DataStore& store, bool income_chart,
                                                             int lines_per_page,
                                                             const ReportLineSink& stream) {
  ClosesAll close_all{store};
  // Only the chosen side's account table is opened before the chart is built.
  if (income_chart) {
    store.OpenIncomeAccounts();
  } else {
    store.OpenExpenseAccounts();
  }
  ReportLayout layout;
  layout.StreamTo(stream);
  BuildChartOfAccounts(store, income_chart, lines_per_page, layout);
  return layout.TakeDocument();
}

std::unique_ptr<ReportDocument> BuildSummaryDocument(DataStore& store, bool income,
                                                     const std::vector<int>& folders,
                                                     const QDate& from, const QDate& through,
                                                     int lines_per_page,
                                                     const ReportLineSink& stream) {
  const auto open = [&] {
    // The ternaries on void calls pick which side's entry and account tables are opened.
    income ? store.OpenIncomes() : store.OpenExpenses();
    income ? store.OpenIncomeAccounts() : store.OpenExpenseAccounts();
  };
  return BuildFolderDocument(store, open, SummaryReport(store, income), folders, from, through,
                             lines_per_page, stream);
}

Status BuildDetailDocument(DataStore& store, bool income, const std::vector<int>& folders,
                           const QDate& from, const QDate& through, std::optional<int> account,
                           int lines_per_page, std::unique_ptr<ReportDocument>* doc,
                           const ReportLineSink& stream) {
  std::optional<DetailAccount> chosen;
  if (account) {
    // The account's description, looked up as the account pick list shows it.
    ClosesAll close_all{store};
    income ? store.OpenIncomeAccounts() : store.OpenExpenseAccounts();
    RecordTable chart = income ? store.income_accounts() : store.expense_accounts();
    chart.UseOrder(Order::kByNumber);
    const Moved found = chart.SeekNumber(*account);
    // A failing seek's status is returned as it stands, and *doc is left unset.
    KPR_RETURN_IF_ERROR(found.status);
    if (found.OnRecord()) {
      const AccountRecord r = income ? store.LoadIncomeAccount() : store.LoadExpenseAccount();
      // A record is accepted only when its AccNo equals the number asked for. Otherwise chosen
      // stays empty and NotFound is returned.
      if (r.AccNo == *account) chosen = DetailAccount{r.AccNo, r.AcDesc};
    }
    if (!chosen) return Status::NotFound("no account " + std::to_string(*account));
  }
  // The detail report opens only the side's entry table; the account was looked up above.
  const auto open = [&] { income ? store.OpenIncomes() : store.OpenExpenses(); };
  *doc = BuildFolderDocument(store, open, DetailReport(store, income, chosen), folders, from,
                             through, lines_per_page, stream);
  return Status::OK();
}

std::unique_ptr<ReportDocument> BuildGeneralLedgerDocument(DataStore& store,
                                                           const std::vector<int>& folders,
                                                           const QDate& from, const QDate& through,
                                                           int lines_per_page,
                                                           const ReportLineSink& stream) {
  const auto open = [&] {
    store.OpenExpenses();
    store.OpenIncomes();
  };
  return BuildFolderDocument(store, open, GeneralLedger(store), folders, from, through,
                             lines_per_page, stream);
}

std::unique_ptr<ReportDocument> BuildProfitDocument(DataStore& store, bool weekly,
                                                    const std::vector<int>& folders,
                                                    const QDate& from, const QDate& through,
                                                    int lines_per_page, ProfitPeriods* periods,
                                                    const ReportLineSink& stream) {
  const auto open = [&] {
    store.OpenExpenses();
    store.OpenIncomes();
    store.OpenExpenseAccounts();
    store.OpenIncomeAccounts();
  };
  // Profit writes its period sums into `filled`, which the report's lambdas share. The build
  // starts at ProfitStart(from, weekly) rather than at `from`.
  auto filled = std::make_shared<ProfitPeriods>();
  auto doc = BuildFolderDocument(store, open, Profit(store, weekly, filled), folders,
                                 ProfitStart(from, weekly), through, lines_per_page, stream);
  // The sums are moved out only when the caller asked for them; with a null `periods` they are
  // dropped with `filled`.
  if (periods != nullptr) *periods = std::move(*filled);
  return doc;
}

std::vector<int> FolderNumbers(DataStore& store) {
  ClosesAll close_all{store};
  store.OpenFolders();
  std::vector<int> out;
  RecordTable t = store.folders();
  // Each live folder record's FolNo is collected in the table's visiting order, and a failing walk
  // goes to store.ExitOnFailure.
  store.ExitOnFailure(t.ForEachLive([&] {
    out.push_back(static_cast<int>(t.Long(store.fol_f().FolNo)));
    return true;
  }));
  return out;
}

}  // namespace kpr
