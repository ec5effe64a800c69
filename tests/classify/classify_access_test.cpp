// The classification forms and pick lists worked from the keyboard: the
// keys that leave a pick list and whether the loop goes on to the edit form.
#include "classify/pick_folder_form.h"
#include "forms/pick_edit_loop.h"
#include "tests/classify/classify_fixture.h"
#include "tests/support/form_access.h"

namespace kpr::testing {
namespace {

class ClassifyAccessTest : public ClassifyFixture {
 protected:
  void SetUp() override {
    ClassifyFixture::SetUp();
    AddFolders({5, 1, 3});  // records 1, 2, 3; listed 1, 3, 5
    store_->OpenFolders();
  }
};

// The keys of the loop's first pick list (the folder list, rows 1, 3, 5 of
// records 2, 3, 1), the code they leave, and whether the edit form follows.
TEST_F(ClassifyAccessTest, PickListKeysSetTheCodeAndOnlyExitLikeKeysEndTheLoop) {
  constexpr Qt::Key kCloseBox = Qt::Key_unknown;  // a close event instead of a key
  struct Case {
    const char* name;
    std::vector<Qt::Key> keys;
    int code;
    bool edit_follows;
  } cases[] = {
      {"ReturnPicksTheCurrentRow", {Qt::Key_Return}, 2, true},
      {"KeypadEnterAfterDownPicksTheNextRow", {Qt::Key_Down, Qt::Key_Enter}, 3, true},
      {"EscapeIsExit", {Qt::Key_Escape}, -1, false},
      {"CloseBoxIsExit", {kCloseBox}, -1, false},
      {"TabToSelectThenSpace", {Qt::Key_Tab, Qt::Key_Space}, 2, true},
      {"TabToNewThenSpace", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, 0, true},
      {"TabToExitThenSpace", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, -1, false},
      {"BacktabToExitThenSpace", {Qt::Key_Backtab, Qt::Key_Space}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = 0;
    PickFolderForm pick(*store_, code);
    QDialog edit;
    int code_left = -9;
    bool edit_shown = false;
    ScriptedUi loop;  // the forms' own messages still go to ui_
    loop.OnModal([&](QDialog* d) {
      EXPECT_EQ(d, &pick);
      ShowActive(&pick);
      for (Qt::Key key : c.keys) {
        if (key == kCloseBox) {
          pick.close();
        } else {
          PressKey(key);
        }
      }
      EXPECT_TRUE(pick.isHidden());
      code_left = code;
      return pick.result();
    });
    loop.OnModal([&](QDialog* d) {
      EXPECT_EQ(d, &edit);
      edit_shown = true;
      return 0;
    });
    loop.OnModal([&](QDialog*) {
      pick.BtnExitClick();
      return 0;
    });
    RunPickEditLoop(loop, code, &pick, &edit);
    EXPECT_EQ(code_left, c.code);
    EXPECT_EQ(edit_shown, c.edit_follows);
    EXPECT_EQ(loop.modals_left(), !c.edit_follows);
    EXPECT_EQ(code, -1);
  }
}

}  // namespace
}  // namespace kpr::testing
