// The Help button of the newer windows: a "Help" button (BtnHelp) that
// asks for the window's help topic, with F1 anywhere on the window doing
// the same.
#pragma once

#include <functional>

class QPushButton;
class QWidget;

namespace kpr {

// A "Help" button on `form`, and F1 there, both calling `ask`.
QPushButton* MakeHelpButton(QWidget* form, std::function<void()> ask);

}  // namespace kpr
