// The classification forms and pick lists worked from the keyboard and read
// by assistive tools: the keys that leave a pick list and whether the loop
// goes on to the edit form, the focus order of every form, F1 against the
// help button, label buddies and the grids' names.
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "classify/account_form.h"
#include "classify/folder_form.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"
#include "forms/pick_edit_loop.h"
#include "tests/classify/classify_fixture.h"
#include "tests/support/form_access.h"

namespace kpr::testing {
namespace {

const AccountKind kIncomeChart = AccountKind::kIncome;
const AccountKind kExpenseChart = AccountKind::kExpense;

// A form of the cases, made on the store with the selection code given.
using MakeForm = std::function<std::unique_ptr<QDialog>(DataStore&, int&)>;

const MakeForm kFolderForm = [](DataStore& s, int& sel) {
  return std::make_unique<FolderForm>(s, sel);
};
const MakeForm kIncomeAccountForm = [](DataStore& s, int& sel) {
  return std::make_unique<AccountForm>(s, sel, kIncomeChart);
};
const MakeForm kExpenseAccountForm = [](DataStore& s, int& sel) {
  return std::make_unique<AccountForm>(s, sel, kExpenseChart);
};
const MakeForm kFolderList = [](DataStore& s, int& sel) {
  return std::make_unique<PickFolderForm>(s, sel);
};
const MakeForm kAccountList = [](DataStore& s, int& sel) {
  return std::make_unique<PickAccountForm>(s, sel, kIncomeChart);
};

class ClassifyAccessTest : public ClassifyFixture {
 protected:
  void SetUp() override {
    ClassifyFixture::SetUp();
    AddFolders({5, 1, 3});  // records 1, 2, 3; listed 1, 3, 5
    AddAccounts(true, {2, 4});
    AddAccounts(false, {6});
    store_->OpenFolders();
    store_->OpenIncomeAccounts();
    store_->OpenExpenseAccounts();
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

// Tab visits the fields top to bottom, then the buttons, and comes round.
TEST_F(ClassifyAccessTest, TabFollowsTheLayoutOfEveryForm) {
  struct Case {
    const char* name;
    MakeForm make;
    int selection;
    std::vector<QString> stops;
  } cases[] = {
      // A new folder's number is not typed.
      {"NewFolder", kFolderForm, 0, {"Edit1", "BtnSave", "BtnCancel", "BitBtn1", "Edit1"}},
      {"Folder",
       kFolderForm,
       2,
       {"MaskEdit1", "Edit1", "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1", "MaskEdit1"}},
      {"NewIncomeAccount",
       kIncomeAccountForm,
       0,
       {"MaskEdit1", "Edit1", "CheckBox1", "BtnSave", "BtnCancel", "BitBtn1", "MaskEdit1"}},
      {"ExpenseAccount",
       kExpenseAccountForm,
       1,
       {"MaskEdit1", "Edit1", "CheckBox1", "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1",
        "MaskEdit1"}},
      // The grid is one stop.
      {"FolderList", kFolderList, 0, {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit", "StringGrid1"}},
      {"AccountList",
       kAccountList,
       0,
       {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit", "StringGrid1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = c.selection;
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    ShowActive(form.get());
    const std::vector<QWidget*> stops = TabStops(static_cast<int>(c.stops.size()));
    EXPECT_EQ(Names(stops), c.stops);
    ExpectLayoutOrder(form.get(), {stops.begin(), stops.end() - 1});
    EXPECT_TRUE(ui_.texts().empty());
    form->hide();
  }
}

TEST_F(ClassifyAccessTest, TabThenSpaceAfterTheDescriptionTicksTheFlagAndSavesNothing) {
  int selection = 0;
  AccountForm form(*store_, selection, kIncomeChart);
  ShowActive(&form);
  form.description_edit()->setFocus();
  const bool ticked = form.flag_box()->isChecked();
  PressKey(Qt::Key_Tab);
  PressKey(Qt::Key_Space);
  EXPECT_EQ(form.flag_box()->isChecked(), !ticked);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(ui_.texts().empty());
  form.hide();
  EXPECT_EQ(Classes("I").size(), 2u);
}

// F1 asks for what the help button asks for; the lists, without one, for
// the topic of their records.
TEST_F(ClassifyAccessTest, F1AsksForTheFormsHelpTopic) {
  struct Case {
    const char* name;
    MakeForm make;
    const char* topic;
  } cases[] = {{"Folder", kFolderForm, "570"},
               {"Account", kIncomeAccountForm, "550"},
               {"FolderList", kFolderList, "570"},
               {"AccountList", kAccountList, "550"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = 0;
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    ShowActive(form.get());
    EXPECT_EQ(HelpTopics(form.get(), [] { PressKey(Qt::Key_F1); }),
              std::vector<QString>{c.topic});
    if (auto* help = form->findChild<QToolButton*>("BitBtn1")) {
      EXPECT_EQ(HelpTopics(form.get(), [help] { help->click(); }), std::vector<QString>{c.topic});
    }
    EXPECT_TRUE(form->isVisible());
    form->hide();
  }
}

TEST_F(ClassifyAccessTest, LabelsNameTheirFieldsAndGridsTheirLists) {
  int selection = 0;
  FolderForm folder(*store_, selection);
  EXPECT_EQ(LabelBuddies(&folder), (std::map<QString, QString>{{"Folder Number:", "MaskEdit1"},
                                                              {"Description:", "Edit1"}}));
  AccountForm account(*store_, selection, kIncomeChart);
  EXPECT_EQ(LabelBuddies(&account), (std::map<QString, QString>{{"Account Number:", "MaskEdit1"},
                                                               {"Description:", "Edit1"}}));
  for (const auto& [make, caption] : {std::pair{kFolderList, "PickFol"},
                                      std::pair{kAccountList, "Select Account"}}) {
    const std::unique_ptr<QDialog> list = make(*store_, selection);
    EXPECT_EQ(list->findChild<QTableView*>("StringGrid1")->accessibleName(), caption);
  }
}

}  // namespace
}  // namespace kpr::testing
