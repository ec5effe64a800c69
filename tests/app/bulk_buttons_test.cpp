// The main window's bulk change buttons: each shows its dialog with the
// tables it needs, BtnUndo asks before it undoes the last change, and a
// change cut short is rolled back at start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "app/main_window.h"
#include "bulk/rate_change_dialog.h"
#include "data/change_journal.h"
#include "data/store_access.h"
#include "statement/statement_file_page.h"
#include "statement/statement_import_dialog.h"
#include "statement/statement_preview_model.h"
#include "statement/statement_preview_page.h"
#include "tests/support/data_dir.h"
#include "tests/support/main_window_loop.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

class BulkButtonsTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::SetFixed(QDateTime(QDate(2027, 2, 15), QTime(9, 0)));
  }
  void TearDown() override {
    window_.reset();
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  MainWindow& Start() {
    window_ = std::make_unique<MainWindow>(*store_);
    window_->set_splash_milliseconds(0);
    EXPECT_TRUE(window_->StartUp());
    return *window_;
  }

  QToolButton* Button(const char* name) {
    auto* b = window_->findChild<QToolButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  // One expense of 60.00 on account 1, dated 10 January 2027.
  void AddExpense() {
    AddAccounts(false, {1});
    store_->OpenExpenses();
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreExpense({QDateTime(QDate(2027, 1, 10), QTime(0, 0)), 0, 1, 1, "Mileage",
                       Money::FromCents(6000), "", false}).ok());
    store_->CloseAll();
  }
  Money Amount() {
    store_->OpenExpenses();
    EXPECT_TRUE(store_->expenses().Go(1).ok());
    const Money amount = store_->LoadExpense().Amount;
    store_->CloseAll();
    return amount;
  }

  std::unique_ptr<MainWindow> window_;
};

// Each bulk change button shows its dialog with the tables it needs open
// (archive opens its own) and closes them all afterwards.
TEST_F(BulkButtonsTest, EachShowsItsDialogWithItsTables) {
  MainWindow& w = Start();
  struct Case {
    const char* button;
    const char* dialog;
    std::vector<std::string> open;
    bool archive_mode;
  } cases[] = {{"BtnRateChange", "TRateChange", {"ACC", "EXP5"}, true},
               {"BtnImport", "TPmtImport", {"ACCI", "FOLDER", "INC5"}, true},
               {"BtnImportStatement", "TStatementImportF", {}, true},
               {"BtnArchive", "TArchive", {}, true},
               {"BtnDeArchive", "TArchive", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    QString shown;
    std::vector<std::string> open;
    ui_.OnModal([&](QDialog* dialog) {
      shown = dialog->objectName();
      for (const auto& t : StoreAccess::engine(*store_).tables()) open.push_back(t->name());
      std::sort(open.begin(), open.end());
      return 0;
    });
    Button(c.button)->click();
    EXPECT_EQ(shown, c.dialog);
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(w.state().ArchiveMode, c.archive_mode);
    EXPECT_FALSE(store_->AnyTableOpen());
  }
}

// BtnUndo is enabled once a bulk change is made; it asks first (No keeps
// the change), then puts the records back, says how many, and is disabled.
TEST_F(BulkButtonsTest, UndoAsksAndRestoresTheLastBulkChange) {
  AddExpense();
  Start();
  auto* undo = Button("BtnUndo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->toolTip(), "Undo the last rate change, import or archive.");

  testing::MainWindowLoop::Next<RateChangeDialog>(ui_, [](RateChangeDialog& d) {
    d.old_rate_edit()->setText("    0.3000");
    d.new_rate_edit()->setText("    0.3500");
    d.BtnApplyClick();
  });
  Button("BtnRateChange")->click();
  ASSERT_EQ(Amount(), Money::FromCents(7000));
  EXPECT_TRUE(undo->isEnabled());

  ui_.Clear();
  ui_.Answer(false);
  undo->click();
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.shown()[0].buttons, UiServices::Buttons::kYesNo);
  EXPECT_TRUE(ui_.shown()[0].text.contains("rate change", Qt::CaseInsensitive))
      << ui_.shown()[0].text.toStdString();
  EXPECT_EQ(Amount(), Money::FromCents(7000));
  EXPECT_TRUE(undo->isEnabled());

  ui_.Clear();
  ui_.Answer(true);
  undo->click();
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_EQ(ui_.texts()[1], "Rate change undone: 1 record restored.");
  EXPECT_EQ(Amount(), Money::FromCents(6000));
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(store_->AnyTableOpen());
}

// A statement imported from BtnImportStatement is the last bulk change:
// BtnUndo is enabled once the window closes, and takes the import back.
TEST_F(BulkButtonsTest, AStatementImportIsUndoneLikeTheOtherBulkChanges) {
  AddFolders({1});
  AddAccounts(false, {1});
  testing::TempDir files;
  const std::string path = files.File("bank.csv");
  testing::WriteFileBytes(path, "Date,Description,Amount\n01/10/2027,Paper,-12.00\n");
  Start();
  auto* undo = Button("BtnUndo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(Button("BtnImportStatement")->toolTip(), "Import a bank or card statement (CSV, OFX, QFX, QIF).");
  EXPECT_EQ(Button("BtnImportStatement")->text(), "Import\nStatement");
  testing::MainWindowLoop::Next<StatementImportDialog>(ui_, [&](StatementImportDialog& d) {
    d.file_page()->path_edit()->setText(QString::fromStdString(path));
    d.NextClicked();  // to the mapping
    d.NextClicked();  // to the preview
    d.preview_page()->model()->SetAccount({0}, /*income=*/false, 1);
    d.ImportClicked();
  });
  Button("BtnImportStatement")->click();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"0 income and 1 expense records were added."});
  EXPECT_EQ(Amount(), Money::FromCents(1200));
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(store_->AnyTableOpen());

  ui_.Clear();
  ui_.Answer(true);
  undo->click();
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_EQ(ui_.texts()[1], "Statement import undone: 1 record restored.");
  EXPECT_FALSE(undo->isEnabled());
}

// A bulk change cut short (here the program is gone after the change's
// write, before the journal was marked finished) is rolled back when the
// program starts next, and the user told.
TEST_F(BulkButtonsTest, StartUpRollsBackABulkChangeCutShort) {
  AddExpense();
  store_->OpenExpenses();
  RecordTable expenses = store_->expenses();
  EXPECT_TRUE(expenses.Go(1).ok());
  ExpenseRecord expense = store_->LoadExpense();
  {
    ChangeJournal journal(*store_, "Rate change");
    ASSERT_TRUE(journal.Remember(expenses).ok());
    ASSERT_TRUE(journal.Seal().ok());
    expense.Amount = Money::FromCents(7000);
    ASSERT_TRUE(store_->StoreExpense(expense).ok());
    ASSERT_TRUE(journal.Finish().ok());
  }
  store_->CloseAll();
  // As the crash leaves it: the journal's state byte still "writing".
  testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");

  Start();
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.shown()[0].kind, UiServices::Kind::kInformation);
  EXPECT_FALSE(ui_.shown()[0].text.isEmpty());
  EXPECT_EQ(Amount(), Money::FromCents(6000));
  EXPECT_FALSE(Button("BtnUndo")->isEnabled()) << "a rolled-back change has no undo";
}

// After an operation's windows close, the button that started it has the
// focus again, so the keyboard goes on from there.
TEST_F(BulkButtonsTest, TheButtonThatStartedAnOperationGetsTheFocusBack) {
  MainWindow& w = Start();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QToolButton* button = Button("BtnRateChange");  // on the page shown first
  ASSERT_TRUE(button->isVisible());
  button->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(button->hasFocus());
  ui_.OnModal([&](QDialog*) {
    // As a modal window leaves it when it closes: nothing has the focus.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    return 0;
  });
  QTest::keyClick(button, Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_TRUE(button->hasFocus());
}

// A damaged journal does not keep the books shut: the start sets it aside,
// says what was wrong and what to check, and opens the books.
TEST_F(BulkButtonsTest, StartUpSetsADamagedJournalAsideAndOpens) {
  AddExpense();
  testing::WriteFileBytes(Path(ChangeJournal::kFileName), "");
  Start();
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.shown()[0].kind, UiServices::Kind::kInformation);
  EXPECT_TRUE(ui_.shown()[0].text.contains("is damaged")) << ui_.shown()[0].text.toStdString();
  EXPECT_TRUE(ui_.shown()[0].text.contains("set aside as KPRUNDO.JNL.damaged-1"));
  EXPECT_EQ(Amount(), Money::FromCents(6000));
  EXPECT_TRUE(FileSystem::Default()->Exists(Path("KPRUNDO.JNL.damaged-1")));
}

}  // namespace
}  // namespace kpr
