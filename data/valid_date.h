// The check of a typed date on leaving a date field, shared by the entry
// forms and the report range.
#pragma once

#include <QString>

#include "data/ui_services.h"

namespace kpr {

// When *text reads as a date, replaces it by the short date text of that
// date and returns true; otherwise shows the warning "Invalid Date Entered",
// leaves *text as it was and returns false (the caller gives the focus back
// to the field).
bool ValidDate(QString* text, UiServices& ui);

}  // namespace kpr
