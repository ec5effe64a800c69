/*
 * Fills the Find window's choices from the store: income accounts, then expense accounts, then
 * folders.
 */
#include "find/find_charts.h"

#include "data/chart_lists.h"

namespace kpr {

Status LoadFindCharts(DataStore& store, FindCharts* charts) {
  KPR_RETURN_IF_ERROR(ListAccounts(store, true, &charts->income_accounts));
  KPR_RETURN_IF_ERROR(ListAccounts(store, false, &charts->expense_accounts));
  return ListFolders(store, &charts->folders);
}

}  // namespace kpr
