// The statement import's help: one topic for its every form, asked for by
// a Help button and by F1 anywhere on the form.
#pragma once

#include "forms/help_button.h"

namespace kpr {

inline constexpr char kStatementHelpTopic[] = "525";

}  // namespace kpr
