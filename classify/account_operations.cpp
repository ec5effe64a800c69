/*
 * Finds, numbers, adds, renumbers, merges and deletes accounts of either chart through
 * AccountChart. Renumbering, merging and deleting first rewrite the records table through
 * ChangeRecords and then write the account record. Each failure of a table call goes to
 * ExitOnFailure instead of being returned. The one exception is the append in AddAccount, which
 * returns 0.
 */
#include "classify/account_operations.h"

#include "classify/folder_operations.h"

namespace kpr {
namespace {

void GoAccount(DataStore& store, const AccountChart& chart, uint32_t recno) {
  store.ExitOnFailure(chart.table(store).Go(recno).status);
}

// Runs change over every record of the chart's records table, in record
// order, with the field number of its account field.
void ChangeRecords(DataStore& store, const AccountChart& chart,
                   const std::function<Status(RecordTable&, int)>& change) {
  int field = 0;
  RecordTable t = chart.OpenRecords(store, &field);
  // A failed change ends the program through ExitOnFailure, so the table is closed only after the
  // walk succeeds.
  store.ExitOnFailure(t.ChangeEach([&] { return change(t, field); }));
  chart.CloseRecords(store);
}

}  // namespace

uint32_t FindAccount(DataStore& store, const AccountChart& chart, int number) {
  RecordTable t = chart.table(store);
  t.UseOrder(Order::kByNumber);
  const Moved found = t.SeekNumber(number);
  store.ExitOnFailure(found.status);
  // The record counts only when its number is exactly the one sought and it is not deleted.
  if (found.OnRecord() && t.Long(chart.fields(store).AccNo) == number && !t.Deleted()) {
    return t.RecNo();
  }
  return 0;
}

bool AccountNumberFree(DataStore& store, const AccountChart& chart, int number) {
  return FindAccount(store, chart, number) == 0;
}

int NextAccountNumber(DataStore& store, const AccountChart& chart) {
  RecordTable t = chart.table(store);
  const int field = chart.fields(store).AccNo;
  t.UseOrder(Order::kByNumber);
  const Moved last = t.Bottom();
  store.ExitOnFailure(last.status);
  // An empty chart starts at 1.
  if (!last.Found()) return 1;
  const int64_t highest = t.Long(field);
  // A highest number in range gives the next one, e.g. 57 gives 58.
  if (highest >= 0 && highest < kMaxClassNumber) return static_cast<int>(highest) + 1;
  // The lowest gap, in number order; numbers below 1 are passed over.
  int candidate = 1;
  store.ExitOnFailure(t.ForEach([&] {
    const int64_t n = t.Long(field);
    // With numbers 1, 2 and 4 the candidate goes to 2, then 3, and the walk stops at 4, giving 3.
    if (n > candidate) return false;
    if (n == candidate) ++candidate;
    return true;
  }));
  // 0 means every number up to the maximum is taken.
  return candidate <= kMaxClassNumber ? candidate : 0;
}

void ReassignAccount(DataStore& store, const AccountChart& chart, int old_no, int new_no) {
  ChangeRecords(store, chart, [&](RecordTable& t, int field) {
    return t.Long(field) == old_no ? t.SetLong(field, new_no) : Status::OK();
  });
}

void DeleteAccountCascade(DataStore& store, const AccountChart& chart, int acc_no, uint32_t recno) {
  ChangeRecords(store, chart, [&](RecordTable& t, int field) {
    // Records of other accounts and records already deleted are left alone.
    if (t.Long(field) != acc_no || t.Deleted()) return Status::OK();
    return t.Delete();
  });
  GoAccount(store, chart, recno);
  // The records are deleted first; then the account record is deleted and flushed.
  store.ExitOnFailure(chart.table(store).Delete());
  store.ExitOnFailure(chart.table(store).Flush());
}

uint32_t AddAccount(DataStore& store, const AccountChart& chart, const AccountRecord& account) {
  RecordTable t = chart.table(store);
  // A failed append returns 0, which the form reports; later failures exit.
  if (!t.AppendBlank().ok()) return 0;
  store.ExitOnFailure(chart.Store(store, account));
  store.ExitOnFailure(t.Flush());
  return t.RecNo();
}

void StoreAccountAt(DataStore& store, const AccountChart& chart, uint32_t recno,
                    const AccountRecord& account) {
  GoAccount(store, chart, recno);
  store.ExitOnFailure(chart.Store(store, account));
  store.ExitOnFailure(chart.table(store).Flush());
}

void RenumberAccount(DataStore& store, const AccountChart& chart, uint32_t recno, int old_no,
                     const AccountRecord& account) {
  // The records move to the new number before the account record is rewritten.
  ReassignAccount(store, chart, old_no, account.AccNo);
  StoreAccountAt(store, chart, recno, account);
}

void MergeAccount(DataStore& store, const AccountChart& chart, uint32_t recno, int old_no,
                  uint32_t target_recno, const AccountRecord& account) {
  ReassignAccount(store, chart, old_no, account.AccNo);
  // The target account's record is deleted unless it is the record being saved.
  if (target_recno != recno) {
    GoAccount(store, chart, target_recno);
    store.ExitOnFailure(chart.table(store).Delete());
  }
  StoreAccountAt(store, chart, recno, account);
}

}  // namespace kpr
