/*
 * Carries out folder changes on FOLDER, INC5 and EXP5 through the data store, and ends the program
 * on any engine failure. Moving or deleting filed records goes through ChangeIncomeAndExpenses,
 * which opens both record tables, applies one per-record change to each, and closes them. The
 * folder record itself is written or deleted after its records have moved. FindFolder is the
 * lookup the form uses to choose between renumbering and merging.
 */
#include "classify/folder_operations.h"


namespace kpr {
namespace {

// Opens INC5 and EXP5, runs `change` over each in record order with the
// field number of its FolNo, and closes them again.
void ChangeIncomeAndExpenses(DataStore& store,
                             const std::function<Status(RecordTable&, int)>& change) {
  store.OpenIncomes();
  store.OpenExpenses();
  RecordTable incomes = store.incomes();
  RecordTable expenses = store.expenses();
  // Each table is changed at its own FolNo field position, taken from the store's field maps.
  const int inc_fol = store.inc_f().FolNo;
  const int exp_fol = store.exp_f().FolNo;
  store.ExitOnFailure(incomes.ChangeEach([&] { return change(incomes, inc_fol); }));
  store.ExitOnFailure(expenses.ChangeEach([&] { return change(expenses, exp_fol); }));
  store.ExitOnFailure(incomes.Close());
  store.ExitOnFailure(expenses.Close());
}

void GoFolder(DataStore& store, uint32_t recno) {
  store.ExitOnFailure(store.folders().Go(recno).status);
}

}  // namespace

uint32_t FindFolder(DataStore& store, int number) {
  RecordTable t = store.folders();
  // SeekNumber needs the number order.
  t.UseOrder(Order::kByNumber);
  const Moved found = t.SeekNumber(number);
  store.ExitOnFailure(found.status);
  // A record reached that is not numbered exactly `number`, or is marked deleted, gives 0.
  if (found.OnRecord() && t.Long(store.fol_f().FolNo) == number && !t.Deleted()) {
    return t.RecNo();
  }
  return 0;
}

void ReassignFolder(DataStore& store, int old_no, int new_no) {
  ChangeIncomeAndExpenses(store, [&](RecordTable& t, int field) {
    // No deleted check is made here, unlike the cascade below, so deleted records follow the new
    // number too.
    return t.Long(field) == old_no ? t.SetLong(field, new_no) : Status::OK();
  });
}

void DeleteFolderCascade(DataStore& store, int fol_no, uint32_t recno) {
  ChangeIncomeAndExpenses(store, [&](RecordTable& t, int field) {
    // Records already marked deleted are skipped rather than deleted again.
    if (t.Long(field) != fol_no || t.Deleted()) return Status::OK();
    return t.Delete();
  });
  GoFolder(store, recno);
  store.ExitOnFailure(store.folders().Delete());
  store.ExitOnFailure(store.folders().Flush());
}

uint32_t AddFolder(DataStore& store, const QString& name) {
  const int number = store.NextFolderNumber();
  // A next number past 9999 means none is left; this is checked before the append, so nothing is
  // written.
  if (number > kMaxClassNumber) return 0;
  // A refused append returns 0 instead of ending the program, unlike every later failure.
  if (!store.folders().AppendBlank().ok()) return 0;
  store.ExitOnFailure(store.StoreFolder({number, name}));
  store.ExitOnFailure(store.folders().Flush());
  // After the append and flush, the current record is the new folder.
  return store.folders().RecNo();
}

void StoreFolderAt(DataStore& store, uint32_t recno, int number, const QString& name) {
  GoFolder(store, recno);
  store.ExitOnFailure(store.StoreFolder({number, name}));
  store.ExitOnFailure(store.folders().Flush());
}

void RenumberFolder(DataStore& store, uint32_t recno, int old_no, int new_no, const QString& name) {
  ReassignFolder(store, old_no, new_no);
  StoreFolderAt(store, recno, new_no, name);
}

void MergeFolder(DataStore& store, uint32_t recno, int old_no, uint32_t target_recno, int new_no,
                 const QString& name) {
  ReassignFolder(store, old_no, new_no);
  // The folder that carried new_no goes first, so that no moment leaves two
  // live folders with one number.
  if (target_recno != recno) {
    GoFolder(store, target_recno);
    store.ExitOnFailure(store.folders().Delete());
  }
  StoreFolderAt(store, recno, new_no, name);
}

}  // namespace kpr
