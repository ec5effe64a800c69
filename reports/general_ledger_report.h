// The general ledger: every income (credit) and expense (debit) record of
// the chosen folders dated within the range, merged by date (income first
// on a date), with a running balance that starts from everything before the
// fiscal year and the fiscal year before the range. Exact cents.
#pragma once

#include "reports/folder_report.h"

namespace kpr {

// The report's own part of the frame. REQUIRES when it scans: FOLDER, INC5
// and EXP5 open.
FolderReport GeneralLedger(DataStore& store);

}  // namespace kpr
