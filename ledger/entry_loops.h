// The income and expense commands: the records table, FOLDER and the chart
// opened in that order, then the pick-and-edit loop over the given pick
// list and edit form. The caller closes every table afterwards.
#pragma once

#include "data/data_store.h"

class QDialog;

namespace kpr {

void EditIncomes(DataStore& store, int& selection, QDialog* pick, QDialog* form);
void EditExpenses(DataStore& store, int& selection, QDialog* pick, QDialog* form);

}  // namespace kpr
