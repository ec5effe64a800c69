// The folder and account commands: the tables they need opened, then the
// pick-and-edit loop over the given pick list and edit form. The caller
// closes every table afterwards.
#pragma once

#include "classify/account_chart.h"
#include "data/data_store.h"

class QDialog;

namespace kpr {

// FOLDER.
void EditFolders(DataStore& store, int& selection, QDialog* pick, QDialog* form);
// ACC or ACCI, as kind says.
void EditAccounts(DataStore& store, AccountKind kind, int& selection, QDialog* pick, QDialog* form);

}  // namespace kpr
