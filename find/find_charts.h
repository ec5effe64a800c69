// What the Find window offers to choose from: both charts of accounts and
// the folders, each in number order.
#pragma once

#include <vector>

#include "data/data_store.h"
#include "data/records.h"

namespace kpr {

struct FindCharts {
  std::vector<AccountRecord> income_accounts, expense_accounts;
  std::vector<FolderRecord> folders;
};

// REQUIRES: ACCI, ACC and FOLDER open.
[[nodiscard]] Status LoadFindCharts(DataStore& store, FindCharts* charts);

}  // namespace kpr
