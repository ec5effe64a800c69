/*
 * Opens the table a command needs and, only when it opened, runs the shared pick-and-edit loop
 * over the given pick list and edit form.
 */
#include "classify/classify_loops.h"

#include "forms/pick_edit_loop.h"

namespace kpr {

void EditFolders(DataStore& store, int& selection, QDialog* pick, QDialog* form) {
  if (!store.OpenFolders()) return;
  RunPickEditLoop(store.ui(), selection, pick, form);
}

void EditAccounts(DataStore& store, AccountKind kind, int& selection, QDialog* pick, QDialog* form) {
  if (!AccountChart(kind).Open(store)) return;
  RunPickEditLoop(store.ui(), selection, pick, form);
}

}  // namespace kpr
