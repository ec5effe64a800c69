// Export Books from the main window: the button and the File menu item open
// the window with FOLDER open, and the export it asks for is written and
// told, with every table closed afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include "app/main_window.h"
#include "data/store_access.h"
#include "tests/support/data_dir.h"
#include "tests/support/temp_dir.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

// Each test starts from books with folder 1, account 1 and one January expense on that account.
// The tables are then closed and a main window is started on them. Its tables stay closed until a
// command opens them.
class MainWindowExportTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    // Fixing the locale and the clock keeps the date text and the start-up report range the same
    // on every machine.
    Clock::SetFixed(QDateTime(QDate(2027, 2, 15), QTime(9, 0)));
    AddFolders({1});
    AddAccounts(false, {1});
    store_->OpenExpenses();
    // A record is appended blank first, and StoreExpense then fills that current record.
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreExpense({QDateTime(QDate(2027, 1, 10), QTime(0, 0)), 0, 1, 1, "Mileage",
                                      Money::FromCents(6000), "", false}).ok());
    // With every table closed before the window starts, the later AnyTableOpen check sees only
    // what the export itself leaves open.
    store_->CloseAll();
    window_ = std::make_unique<MainWindow>(*store_);
    // A zero splash time lets StartUp return without waiting on the splash.
    window_->set_splash_milliseconds(0);
    ASSERT_TRUE(window_->StartUp());
  }
  void TearDown() override {
    // The window is destroyed while the fixed clock and locale it was built under still hold.
    window_.reset();
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowExportTest, ButtonAndMenuExportIntoTheChosenFile) {
  testing::TempDir out;
  QAction* menu_item = nullptr;
  // The item is matched by its caption, mnemonic ampersand included, across every action under the
  // menu bar; if two match, the last one wins.
  for (QAction* a : window_->menuBar()->findChildren<QAction*>()) {
    if (a->text() == "E&xport Books...") menu_item = a;
  }
  ASSERT_NE(menu_item, nullptr);
  auto* button = window_->findChild<QToolButton*>("BtnExportBooks");
  ASSERT_NE(button, nullptr);
  const std::function<void()> starts[] = {[&] { button->click(); }, [&] { menu_item->trigger(); }};
  int round = 0;
  for (const auto& start : starts) {
    // The round number gives each start its own file, books1.csv then books2.csv, so the second
    // check cannot pass on the first file.
    const std::string path = out.File("books" + std::to_string(++round) + ".csv");
    std::vector<std::string> open;
    // This handler runs while the export window is modal. It records the tables open at that
    // moment, enters the path and presses Export, then hands back the window's own result.
    ui_.OnModal([&](QDialog* dialog) {
      EXPECT_EQ(dialog->objectName(), "TExportBooks");
      for (const auto& t : StoreAccess::engine(*store_).tables()) open.push_back(t->name());
      dialog->findChild<QLineEdit*>("FileEdit")->setText(QString::fromStdString(path));
      dialog->findChild<QPushButton*>("BtnExport")->click();
      return dialog->result();
    });
    start();
    EXPECT_EQ(open, std::vector<std::string>{"FOLDER"});
    ASSERT_FALSE(ui_.texts().empty());
    // The books hold no income and one expense, hence "0 income and 1 expense".
    EXPECT_EQ(ui_.texts().back(),
              "0 income and 1 expense records exported to " + QString::fromStdString(path) + ".");
    EXPECT_EQ(testing::ReadFileBytes(path).substr(0, 5), "kind,");
    EXPECT_NE(testing::ReadFileBytes(path).find("expense,2027-01-10,1,Account 1,no,1,"), std::string::npos);
    // The export must close every table it opened, whichever way it was started.
    EXPECT_FALSE(store_->AnyTableOpen());
  }
}

}  // namespace
}  // namespace kpr
