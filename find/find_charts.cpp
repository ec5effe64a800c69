#include "find/find_charts.h"

#include <algorithm>

namespace kpr {
namespace {

QString Trimmed(const ScannedRecord& r, int field) { return r.Text(field).trimmed(); }

Status ReadAccounts(RecordTable table, const DataStore::AccountFields& f, std::vector<AccountRecord>* out) {
  out->clear();
  KPR_RETURN_IF_ERROR(table.ScanLive([&](const ScannedRecord& r) {
    out->push_back({static_cast<int>(r.Long(f.AccNo)), Trimmed(r, f.AcDesc), false});
  }));
  std::sort(out->begin(), out->end(), [](const AccountRecord& a, const AccountRecord& b) { return a.AccNo < b.AccNo; });
  return Status::OK();
}

}  // namespace

Status LoadFindCharts(DataStore& store, FindCharts* charts) {
  KPR_RETURN_IF_ERROR(ReadAccounts(store.income_accounts(), store.acci_f(), &charts->income_accounts));
  KPR_RETURN_IF_ERROR(ReadAccounts(store.expense_accounts(), store.acc_f(), &charts->expense_accounts));
  charts->folders.clear();
  const DataStore::FolderFields& f = store.fol_f();
  KPR_RETURN_IF_ERROR(store.folders().ScanLive([&](const ScannedRecord& r) {
    charts->folders.push_back({static_cast<int>(r.Long(f.FolNo)), Trimmed(r, f.FolName)});
  }));
  std::sort(charts->folders.begin(), charts->folders.end(),
            [](const FolderRecord& a, const FolderRecord& b) { return a.FolNo < b.FolNo; });
  return Status::OK();
}

}  // namespace kpr
