/*
 * Entry points that run each report. Each one builds a document into a fresh ReportLayout,
 * paginated to the LinesPerPage of the environment's printer and font, and passes it to
 * ShowReport. Most go through RunFolderReport, which first asks for folders and differs only in
 * the FolderReport it is given. The chart of accounts skips the folder choice, and the profit
 * report adds a chart.
 */
#include "reports/report_runs.h"

#include <QChart>
#include <memory>

#include "reports/chart_of_accounts_report.h"
#include "reports/folder_choice_dialog.h"
#include "reports/general_ledger_report.h"
#include "reports/profit_chart.h"
#include "reports/profit_report.h"
#include "reports/report_printer.h"
#include "reports/summary_report.h"

namespace kpr {

void RunFolderReport(const ReportEnvironment& env, const FolderReport& report, const QDate& from,
                     const QDate& through, const ChartMaker& chart) {
  const std::vector<int> folders = SelectReportFolders(env.store, env.parent);
  // When no folder is chosen, nothing is built or shown.
  if (folders.empty()) return;
  ReportLayout layout;
  // Pagination uses the unshrunk report font on the printer, or 60 lines when there is no printer.
  BuildFolderReport(env.store, report, MakeScope(env.store, folders, from, through),
                    LinesPerPage(env.printer, env.font), layout);
  ShowReport(layout, env, chart);
}

void ChartOfAccountsReport(const ReportEnvironment& env, bool income_chart) {
  ReportLayout layout;
  BuildChartOfAccounts(env.store, income_chart, LinesPerPage(env.printer, env.font), layout);
  ShowReport(layout, env);
}

void ExpenseSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, SummaryReport(env.store, false), from, through);
}

void IncomeSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, SummaryReport(env.store, true), from, through);
}

void ExpenseDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                         const std::optional<DetailAccount>& account) {
  RunFolderReport(env, DetailReport(env.store, false, account), from, through);
}

void IncomeDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                        const std::optional<DetailAccount>& account) {
  RunFolderReport(env, DetailReport(env.store, true, account), from, through);
}

void GeneralLedgerReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, GeneralLedger(env.store), from, through);
}

void ProfitReport(const ReportEnvironment& env, bool weekly, const QDate& from,
                  const QDate& through) {
  // The scan fills the shared periods, and the chart lambdas hold their own reference, so the
  // periods stay alive for as long as the chart may be drawn after this call returns.
  auto periods = std::make_shared<ProfitPeriods>();
  // Drawn when asked, after the scan has filled the periods.
  const ChartMaker chart{[periods, font = env.font] { return MakeProfitChart(*periods, font); },
                        [periods] { return ProfitChartDescription(*periods); }};
  // The start date passes through ProfitStart with the weekly flag before the scope is built.
  RunFolderReport(env, Profit(env.store, weekly, periods), ProfitStart(from, weekly), through,
                  chart);
}

}  // namespace kpr
