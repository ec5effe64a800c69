// The expense and income summaries: for each account of one chart, the
// chosen folders' total in the report range ("Period"), from the fiscal
// year's start to the day before the range ("Prior"), and their sum ("Year
// To Date"); deductible / taxable accounts first, then the others, each
// section with its total, then the grand total. Sums are exact cents.
#pragma once

#include "reports/folder_report.h"

namespace kpr {

// The report's own part of the frame. REQUIRES when it scans: FOLDER, the
// records table (EXP5 or INC5) and the chart (ACC or ACCI) open.
FolderReport SummaryReport(DataStore& store, bool income);

}  // namespace kpr
