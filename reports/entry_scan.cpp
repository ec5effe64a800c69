#include "reports/entry_scan.h"

#include <QDate>

#include "reports/folder_report.h"

namespace kpr {

void ForEachEntry(DataStore& store, bool income,
                  const std::function<void(const EntryRow&, const ScannedRecord&)>& visit,
                  const std::function<void(int)>& progress) {
  RecordTable t = income ? store.incomes() : store.expenses();
  const int account = income ? store.inc_f().IncAcc : store.exp_f().AccNo;
  const int folder = income ? store.inc_f().FolNo : store.exp_f().FolNo;
  const int date = income ? store.inc_f().IncDate : store.exp_f().ExpDate;
  const int amount = income ? store.inc_f().IncAmt : store.exp_f().Amount;
  const long count = static_cast<long>(t.RecCount());
  int shown = -1;
  store.ExitOnFailure(t.ScanLive([&](const ScannedRecord& r) {
    EntryRow row;
    row.recno = r.recno();
    row.account = static_cast<int>(r.Long(account));
    row.folder = static_cast<int>(r.Long(folder));
    row.date = r.DateNumber(date);
    row.amount = r.Amount(amount);
    visit(row, r);
    const int position = ProgressPosition(row.recno, count);
    if (position != shown) progress(shown = position);
  }));
}

OrderedEntries::OrderedEntries(DataStore& store, bool income, Order order,
                               const std::function<bool(const EntryRow&)>& keep,
                               const std::function<void(int)>& progress) {
  RecordTable t = income ? store.incomes() : store.expenses();
  t.UseOrder(order);
  std::vector<uint32_t> ordered;
  store.ExitOnFailure(t.OrderedRecNos(&ordered));
  // Where each kept record sits in entries_, by record number (0: not kept).
  std::vector<uint32_t> slot(static_cast<size_t>(t.RecCount()) + 1, 0);
  const int text = income ? store.inc_f().IncDesc : store.exp_f().PayTo;
  auto add_text = [this](const std::string& utf8, uint32_t* at, uint32_t* len) {
    *at = static_cast<uint32_t>(pool_.size());
    *len = static_cast<uint32_t>(utf8.size());
    pool_ += utf8;
  };
  ForEachEntry(
      store, income,
      [&](const EntryRow& row, const ScannedRecord& r) {
        if (!keep(row) || row.recno >= slot.size()) return;
        Entry e;
        e.row = row;
        add_text(r.Utf8(text), &e.text_at, &e.text_len);
        if (!income) {
          e.check = static_cast<int>(r.Long(store.exp_f().CheckNo));
          add_text(r.Utf8(store.exp_f().EMemo), &e.memo_at, &e.memo_len);
        }
        entries_.push_back(e);
        slot[row.recno] = static_cast<uint32_t>(entries_.size());
      },
      progress);
  order_.reserve(entries_.size());
  for (const uint32_t recno : ordered) {
    if (recno < slot.size() && slot[recno] != 0) order_.push_back(slot[recno] - 1);
  }
}

}  // namespace kpr
