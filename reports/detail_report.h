// The expense and income detail reports: every record of the chosen folders
// dated within the range, in the date tag's order, one line each (an
// expense's memo on a second line), then the total. The account variant
// lists one account's records only.
#pragma once

#include <optional>

#include "reports/folder_report.h"

namespace kpr {

// The account of the account variant: its number and stored description.
struct DetailAccount {
  int number = 0;
  QString description;
};

// The report's own part of the frame. REQUIRES when it scans: FOLDER and the
// records table (EXP5 or INC5) open.
FolderReport DetailReport(DataStore& store, bool income,
                          const std::optional<DetailAccount>& account);

}  // namespace kpr
