// The live folders and accounts in number order, as the windows that offer
// them to choose from list them.
#pragma once

#include <vector>

#include "data/data_store.h"
#include "data/records.h"

namespace kpr {

// Every live folder, by number. REQUIRES: FOLDER open.
[[nodiscard]] Status ListFolders(DataStore& store, std::vector<FolderRecord>* folders);

// Every live account of the income (ACCI) or expense (ACC) chart, by
// number. REQUIRES: that chart open.
[[nodiscard]] Status ListAccounts(DataStore& store, bool income, std::vector<AccountRecord>* accounts);

}  // namespace kpr
