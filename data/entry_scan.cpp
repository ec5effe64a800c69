/*
 * Gives the income and expense tables one shared field layout and walks their live records,
 * calling a visitor on each one. The walk goes either over every record in record order or over a
 * sorted list of record numbers, and reports progress as percentages. EntryFieldsOf needs the
 * table open. ScanEntries joins it, ReadEntryRow and ScanEntryRecords, so each visitor gets the
 * decoded row and the raw record.
 */
#include "data/entry_scan.h"

#include <algorithm>

namespace kpr {

EntryFields EntryFieldsOf(const DataStore& store, bool income) {
  if (income) {
    const DataStore::IncomeFields& f = store.inc_f();
    // Incomes have no memo or check field, so those two slots hold -1.
    return {f.IncAcc, f.FolNo, f.IncDate, f.IncAmt, f.IncDesc, -1, -1, f.Archive};
  }
  const DataStore::ExpenseFields& f = store.exp_f();
  return {f.AccNo, f.FolNo, f.ExpDate, f.Amount, f.PayTo, f.EMemo, f.CheckNo, f.Archive};
}

EntryRow ReadEntryRow(const ScannedRecord& r, const EntryFields& f) {
  EntryRow row;
  row.recno = r.recno();
  row.account = static_cast<int>(r.Long(f.account));
  row.folder = static_cast<int>(r.Long(f.folder));
  row.date = r.DateNumber(f.date);
  row.amount = r.Amount(f.amount);
  return row;
}

int ProgressPosition(long done, long total) {
  if (total <= 0) return 0;
  // Done is capped at total before scaling: 250 of 1000 gives 25, and 1200 of 1000 gives 100.
  return static_cast<int>(std::min(done, total) * 100 / total);
}

Status ScanEntryRecords(DataStore& store, bool income, const std::vector<uint32_t>* listed,
                        const std::function<bool(const ScannedRecord&)>& visit,
                        const std::function<void(int)>& progress) {
  RecordTable t = income ? store.incomes() : store.expenses();
  const long count = listed != nullptr ? static_cast<long>(listed->size()) : static_cast<long>(t.RecCount());
  // The position is worked out only where it moves on: a pass meets
  // millions of records.
  long next = 0;
  const auto advance = [&](long done) {
    if (done < next) return;
    const int position = ProgressPosition(done, count);
    progress(position);
    // This is the ceiling of (position + 1) * count / 100, the first done that reaches the next
    // whole percent. With count 50, position 0 gives next 1, and done 1 gives position 2 and next
    // 2.
    next = ((position + 1L) * count + 99) / 100;  // where it moves on
  };
  if (listed == nullptr) {
    return t.ScanLiveWhile([&](const ScannedRecord& r) {
      const bool go_on = visit(r);
      // In a full pass the record number stands for the count done, so records that are not live
      // still move progress along.
      advance(r.recno());
      return go_on;
    });
  }
  long done = 0;
  return t.ScanListedLive(*listed, [&](const ScannedRecord& r) {
    const bool go_on = visit(r);
    // Over a list, progress counts only the records visited, because listed record numbers can be
    // far apart.
    advance(++done);
    return go_on;
  });
}

Status ScanEntries(DataStore& store, bool income,
                   const std::function<bool(const EntryRow&, const ScannedRecord&)>& visit,
                   const std::function<void(int)>& progress) {
  const EntryFields f = EntryFieldsOf(store, income);
  return ScanEntryRecords(
      store, income, nullptr, [&](const ScannedRecord& r) { return visit(ReadEntryRow(r, f), r); },
      progress);
}

}  // namespace kpr
