/*
 * Lists the live folders and accounts by scanning the open table through ScanLive, copying each
 * record's number and trimmed name, then sorting by number.
 */
#include "data/chart_lists.h"

#include <algorithm>

namespace kpr {

Status ListFolders(DataStore& store, std::vector<FolderRecord>* folders) {
  // Cleared first, so a failing scan leaves only the records read before it.
  folders->clear();
  const DataStore::FolderFields& f = store.fol_f();
  KPR_RETURN_IF_ERROR(store.folders().ScanLive([&](const ScannedRecord& r) {
    folders->push_back({static_cast<int>(r.Long(f.FolNo)), r.Text(f.FolName).trimmed()});
  }));
  // std::sort is not stable, so two folders sharing one number may come in either order.
  std::sort(folders->begin(), folders->end(),
            [](const FolderRecord& a, const FolderRecord& b) { return a.FolNo < b.FolNo; });
  return Status::OK();
}

Status ListAccounts(DataStore& store, bool income, std::vector<AccountRecord>* accounts) {
  accounts->clear();
  // The field numbers must come from the same chart as the table scanned below.
  const DataStore::AccountFields& f = income ? store.acci_f() : store.acc_f();
  RecordTable table = income ? store.income_accounts() : store.expense_accounts();
  KPR_RETURN_IF_ERROR(table.ScanLive([&](const ScannedRecord& r) {
    accounts->push_back({static_cast<int>(r.Long(f.AccNo)), r.Text(f.AcDesc).trimmed(), false});
  }));
  std::sort(accounts->begin(), accounts->end(),
            [](const AccountRecord& a, const AccountRecord& b) { return a.AccNo < b.AccNo; });
  return Status::OK();
}

}  // namespace kpr
