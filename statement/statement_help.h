// The statement import's help: one topic for its every form, asked for by
// a Help button and by F1 anywhere on the form.
#pragma once

#include <functional>

class QPushButton;
class QWidget;

namespace kpr {

inline constexpr char kStatementHelpTopic[] = "525";

// A "Help" button (BtnHelp) on `form`, and F1 there, both calling `ask`.
QPushButton* MakeHelpButton(QWidget* form, std::function<void()> ask);

}  // namespace kpr
