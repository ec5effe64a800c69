// The pick-and-edit loop every record command runs: a pick list and an edit
// form in turn until the pick list sets the selection code negative. The
// pick list sets the code to a record number, 0 for a new record or -1 to
// leave.
#pragma once

#include "data/ui_services.h"

namespace kpr {

inline void RunPickEditLoop(UiServices& ui, int& code, QDialog* pick, QDialog* edit) {
  code = 0;
  do {
    ui.RunModal(pick);
    if (code >= 0) ui.RunModal(edit);
  } while (code >= 0);
}

}  // namespace kpr
