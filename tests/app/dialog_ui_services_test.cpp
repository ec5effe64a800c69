// The message boxes the program shows: a question shows the question mark,
// a warning or an error keeps its own icon, and the buttons match.
#include "app/dialog_ui_services.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressDialog>

namespace kpr {
namespace {

using Kind = UiServices::Kind;
using Buttons = UiServices::Buttons;

TEST(DialogUiServicesTest, MessageBoxIconAndButtons) {
  const struct {
    Kind kind;
    Buttons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons standard;
  } cases[] = {
      {Kind::kInformation, Buttons::kOk, QMessageBox::Information, QMessageBox::Ok},
      {Kind::kInformation, Buttons::kYesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
      {Kind::kInformation, Buttons::kOkCancel, QMessageBox::Question,
       QMessageBox::Ok | QMessageBox::Cancel},
      {Kind::kWarning, Buttons::kOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
      {Kind::kWarning, Buttons::kOk, QMessageBox::Warning, QMessageBox::Ok},
      {Kind::kError, Buttons::kOk, QMessageBox::Critical, QMessageBox::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.buttons));
    QMessageBox box;
    DialogUiServices::SetUpMessageBox(&box, c.kind, c.buttons, "Add another income record?");
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.standardButtons(), c.standard);
    EXPECT_EQ(box.text(), "Add another income record?");
  }
}

// Work that may be stopped shows a progress dialog with Cancel; once Cancel
// is pressed the next step says stop, and the dialog goes with EndWork.
TEST(DialogUiServicesTest, WorkShowsItsProgressAndHearsCancel) {
  QWidget window;
  DialogUiServices ui(&window, nullptr);
  ui.BeginWork("Printing Report");
  auto* dialog = window.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(), "Printing Report");
  EXPECT_TRUE(ui.StepWork(10));
  EXPECT_EQ(dialog->value(), 10);
  dialog->cancel();
  EXPECT_FALSE(ui.StepWork(20));
  ui.EndWork();
  EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
}

}  // namespace
}  // namespace kpr
