// The rate change: every live expense of one account dated within a range
// is rescaled, amount x new rate / old rate, rounded to the cent half away
// from zero. All or nothing: every new amount is computed and checked
// against its field first, and the change is journaled (undo, and rollback
// of a change cut short).
#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "data/data_store.h"

namespace kpr {

struct RateChangeRequest {
  int account = 0;
  QDate from, through;  // both included, after CenturyWindow
  double old_rate = 0;
  double new_rate = 0;
};

// The refusal the dialog and kprdata show, in the order they are checked:
// "RATES MUST BE NON-ZERO", "RATES MUST NOT BE EQUAL", "Beginning date must
// be on or before end date."; nullopt when the request may run.
std::optional<QString> CheckRateChange(const RateChangeRequest& request);

// Applies a checked request. REQUIRES: EXP5 and ACC open (OpenExpenses,
// OpenExpenseAccounts). *changed: the records rescaled. A new amount that
// does not fit the Amount field is refused before anything is written
// (InvalidArgument naming the record and the amount); a failure while
// writing leaves the table as it was (the journal rolls it back) and is
// returned.
Status ApplyRateChange(DataStore& store, const RateChangeRequest& request, long* changed);

}  // namespace kpr
