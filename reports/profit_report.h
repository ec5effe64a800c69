// The profit report: the range cut into weeks (from the range's first day)
// or calendar months, each with the chosen folders' taxable and non-taxable
// income, deductible and non-deductible expenses, taxable and net profit,
// then the totals. Exact cents.
#pragma once

#include "reports/folder_report.h"

namespace kpr {

// The report's own part of the frame. REQUIRES when it scans: FOLDER, INC5,
// EXP5, ACC and ACCI open.
FolderReport Profit(DataStore& store, bool weekly);

// The range a profit report covers: the monthly one starts on the first day
// of the month of `from` (the caller's range itself is left as it is).
QDate ProfitStart(const QDate& from, bool weekly);

// The whole report from the folder choice to the viewer.
void ProfitReport(const ReportEnvironment& env, bool weekly, const QDate& from, const QDate& through);

}  // namespace kpr
