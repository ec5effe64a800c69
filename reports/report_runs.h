// The reports as the main window runs them: the folder choice (for the
// folder-based ones), the build with its progress, then the viewer or
// "Report contains no data.". The builders they run need no window and are
// in each report's own file; this is the part that shows windows.
#pragma once

#include <QDate>
#include <optional>

#include "reports/detail_report.h"
#include "reports/folder_report.h"
#include "reports/report_chart.h"
#include "reports/report_frame.h"

namespace kpr {

// The whole frame from the folder choice to the viewer. from/through: the
// main window's report range; `chart`: the chart the viewer shows beside the
// report (made after the scan), if any.
void RunFolderReport(const ReportEnvironment& env, const FolderReport& report, const QDate& from,
                     const QDate& through, const ChartMaker& chart = {});

// Builds and shows the chart of accounts (or "Report contains no data.").
void ChartOfAccountsReport(const ReportEnvironment& env, bool income_chart);

// The whole summary from the folder choice to the viewer.
void ExpenseSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through);
void IncomeSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through);

// The whole detail report from the folder choice to the viewer. The account
// variant's account is chosen by the caller (the account pick list).
void ExpenseDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                         const std::optional<DetailAccount>& account = {});
void IncomeDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                        const std::optional<DetailAccount>& account = {});

// The whole general ledger from the folder choice to the viewer.
void GeneralLedgerReport(const ReportEnvironment& env, const QDate& from, const QDate& through);

// The whole profit report from the folder choice to the viewer, with its
// chart.
void ProfitReport(const ReportEnvironment& env, bool weekly, const QDate& from, const QDate& through);

}  // namespace kpr
