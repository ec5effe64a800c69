// The three classification buttons of the main window: the pick-and-edit
// loop with scripted forms, the tables closed afterwards, the Default Folder
// box refilled after the folder loop, and the forms' help topics.
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "app/help_viewer.h"
#include "app/main_window.h"
#include "classify/account_form.h"
#include "classify/folder_form.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"
#include "tests/classify/classify_fixture.h"
#include "tests/support/main_window_loop.h"

namespace kpr::testing {
namespace {

// Runs the main window's classification buttons against the fixture's store: Start opens the
// window with ui_ as its interface, and each Next queues a handler for the next modal form of type
// T. The handlers must be queued in the order the forms will appear, before the button is clicked,
// and TearDown closes the loop after every test.
class ClassifyLoopTest : public ClassifyFixture {
 protected:
  MainWindow& Start() { return loop_.Start(*store_, ui_); }
  void TearDown() override { loop_.Close(); }
  template <typename T>
  void Next(std::function<void(T&)> fn) {
    MainWindowLoop::Next(ui_, std::move(fn));
  }

  MainWindowLoop loop_;
};

// Folder 2 sits at row 1 because the list is sorted by number (1, 2). Renumbered to 7, it still
// sorts after folder 1, so the reopened list must show row 1 as current.
TEST_F(ClassifyLoopTest, FolderLoopRenumbersKeepsTheSavedRowCurrentAndRefillsTheFolderBox) {
  AddFolders({1, 2});
  MainWindow& w = Start();
  Next<PickFolderForm>([](PickFolderForm& p) {
    p.set_current_row(1);
    p.PickRow();
  });
  Next<FolderForm>([this](FolderForm& f) {
    f.number_edit()->setText("7");
    // The Yes answer is queued before Save because Save asks to confirm the renumber and reads the
    // answer at once.
    ui_.Answer(true);
    f.BtnSaveClick();
  });
  int current = -1;
  Next<PickFolderForm>([&](PickFolderForm& p) {
    current = p.current_row();
    p.BtnExitClick();
  });
  // The whole pick, edit, pick loop runs inside this call and uses up the three queued handlers.
  w.FoldersClicked();
  EXPECT_FALSE(ui_.modals_left());
  EXPECT_EQ(current, 1);
  EXPECT_FALSE(store_->AnyTableOpen());
  EXPECT_TRUE(w.state().RefillFolderBox);
  w.RefillFolderBoxIfNeeded();
  auto* box = w.findChild<QComboBox*>("FolderCBox");
  ASSERT_EQ(box->count(), 3);
  // The number is padded to four places and the description stays "Folder 2", because only the
  // number field was edited.
  EXPECT_TRUE(box->itemText(2).startsWith("   7 - Folder 2"));
  ExpectConsistent();
}

// The new income account is offered number 3, the lowest free one after 1 and 2. Saved, it is the
// third row, index 2. The expense chart's own account 1 must not count toward the income chart's
// numbering.
TEST_F(ClassifyLoopTest, IncomeAccountLoopAddsAnAccountAndListsItAsCurrentRow) {
  AddAccounts(true, {1, 2});
  AddAccounts(false, {1});
  MainWindow& w = Start();
  Next<PickAccountForm>([](PickAccountForm& p) { p.BtnNewClick(); });
  Next<AccountForm>([this](AccountForm& f) {
    EXPECT_EQ(f.number_edit()->text(), "3");
    f.description_edit()->setText("Sales");
    // The No answers the question that follows a save of a new record, so the form closes instead
    // of offering another blank account.
    ui_.Answer(false);
    f.BtnSaveClick();
  });
  int current = -1;
  Next<PickAccountForm>([&](PickAccountForm& p) {
    current = p.current_row();
    p.BtnExitClick();
  });
  w.AccountsIClicked();
  EXPECT_FALSE(ui_.modals_left());
  EXPECT_EQ(w.state().AccountKind, AccountKind::kIncome);
  EXPECT_EQ(current, 2);
  EXPECT_FALSE(store_->AnyTableOpen());
  EXPECT_EQ(Classes("I").back(), (Class{3, "Sales"}));
  EXPECT_EQ(Classes("E").size(), 1u);
  ExpectConsistent();
}

TEST_F(ClassifyLoopTest, CancelChangesNothingAndClosingThePickListEndsTheLoop) {
  AddAccounts(false, {4});
  MainWindow& w = Start();
  Next<PickAccountForm>([](PickAccountForm& p) { p.BtnNewClick(); });
  Next<AccountForm>([](AccountForm& f) {
    f.number_edit()->setText("9");
    f.BtnCancelClick();
  });
  Next<PickAccountForm>([](PickAccountForm& p) { p.reject(); });  // no new account form follows
  // If the rejected list did not end the loop, this handler would run; its staying unused is what
  // modals_left checks below.
  Next<AccountForm>([](AccountForm&) { ADD_FAILURE() << "the loop went on"; });
  w.AccountsEClicked();
  EXPECT_TRUE(ui_.modals_left());
  EXPECT_EQ(w.state().AccountKind, AccountKind::kExpense);
  EXPECT_EQ(Classes("E"), (std::vector<Class>{{4, "Account 4"}}));
  ExpectConsistent();
}

TEST_F(ClassifyLoopTest, HelpButtonsOpenTheirTopics) {
  MainWindow& w = Start();
  // Each form's help button hands its own topic to the main window's help viewer.
  for (auto [form, topic] : {std::pair<QDialog*, const char*>{w.folder_form(), "570"},
                             {w.account_form(), "550"}}) {
    form->findChild<QToolButton*>("BitBtn1")->click();
    EXPECT_EQ(w.help_viewer()->current_topic(), topic);
  }
}

}  // namespace
}  // namespace kpr::testing
