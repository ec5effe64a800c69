#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/about_box.h"
#include "app/help_viewer.h"
#include "classify/pick_account_form.h"
#include "classify/pick_folder_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "app/kpr_application.h"
#include "app/progress_box.h"
#include "text/clock.h"
#include "text/locale_formats.h"
#include "tests/support/data_dir.h"
#include "tests/support/paths.h"

namespace kpr {
namespace {

class MainWindowTest : public testing::DataDirFixture {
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

  MainWindow& Start(bool expect_ok = true) {
    window_ = std::make_unique<MainWindow>(*store_);
    window_->set_splash_milliseconds(0);
    EXPECT_EQ(window_->StartUp(), expect_ok);
    return *window_;
  }

  template <typename T>
  T* Find(const char* name) {
    T* w = window_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QStringList FolderItems() {
    QStringList out;
    auto* box = Find<QComboBox>("FolderCBox");
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }

  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, StartUpShowsTheCurrentMonthAsReportRange) {
  struct Case {
    QDate today;
    QString from, through;
  };
  for (const Case& c : {Case{QDate(2027, 2, 15), "02/01/27", "02/28/27"},
                        Case{QDate(2028, 2, 15), "02/01/28", "02/29/28"},
                        Case{QDate(2026, 12, 10), "12/01/26", "12/31/26"}}) {
    Clock::SetFixed(QDateTime(c.today, QTime(9, 0)));
    MainWindow& w = Start();
    EXPECT_EQ(Find<QLineEdit>("MaskEdit1")->text(), c.from);
    EXPECT_EQ(Find<QLineEdit>("MaskEdit2")->text(), c.through);
    EXPECT_EQ(w.state().ReportFrom.date(), QDate(c.today.year(), c.today.month(), 1));
    EXPECT_EQ(w.state().ReportThrough.time(), QTime(0, 0));
    window_.reset();
  }
}

// A report menu opened by keyboard opens below its button with its first
// item current (the pointer may be anywhere, even outside the window).
TEST_F(MainWindowTest, ReportMenuOpenedByKeyboardOpensBelowItsButton) {
  MainWindow& w = Start();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
  QCursor::setPos(w.mapToGlobal(QPoint(w.width() + 200, w.height() + 200)));
  auto* button = w.findChild<QToolButton*>("BtnExpRpt");
  ASSERT_NE(button, nullptr);
  auto* menu = w.findChild<QMenu*>("ExpenseReportMenu");
  ASSERT_NE(menu, nullptr);
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  QApplication::processEvents();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
  ASSERT_NE(menu->activeAction(), nullptr);
  EXPECT_EQ(menu->activeAction(), menu->actions().first());
  menu->hide();
}

// What a screen reader is told: every control the keyboard can reach on
// the main window has a name of its own (not its value).
TEST_F(MainWindowTest, EveryFocusableControlHasAnAccessibleName) {
  MainWindow& w = Start();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto* pages = w.findChild<QTabWidget*>("PageControl1");
  QStringList unnamed;
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QApplication::processEvents();
    for (QWidget* c : w.findChildren<QWidget*>()) {
      if (c->focusPolicy() == Qt::NoFocus || !c->isVisible() || !c->isEnabled()) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
      if (a == nullptr || a->text(QAccessible::Name).trimmed().isEmpty()) {
        unnamed << c->metaObject()->className() + QString(" ") + c->objectName();
      }
    }
  }
  unnamed.removeDuplicates();
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  auto* folder_box = w.findChild<QComboBox*>("FolderCBox");
  ASSERT_NE(folder_box, nullptr);
  // Its name, and its label linked to it (on Linux a choice box's own name
  // is its value; a screen reader reads the label through the link).
  EXPECT_EQ(folder_box->accessibleName(), "Default Folder");
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(folder_box)->relations(QAccessible::Label).isEmpty());
}

TEST_F(MainWindowTest, CaptionCarriesTheBusinessName) {
  store_->OpenSettings();
  SettingsRecord settings = store_->LoadSettings();
  settings.UName = "  Harbor Lights  ";
  ASSERT_TRUE(store_->StoreSettings(settings).ok());
  store_->CloseAll();
  MainWindow& w = Start();
  EXPECT_EQ(w.windowTitle(), "TARN Ledgerline 1.06 - Harbor Lights");
  EXPECT_FALSE(w.state().SplashMode);
  EXPECT_FALSE(store_->AnyTableOpen()) << "no table stays open";
}

// The window system shows a caption exactly as set only while the
// application's display name is empty: Qt appends it to every title that
// does not already contain it (" — KPR" on X11).
TEST_F(MainWindowTest, CaptionsAreShownWithoutAnApplicationSuffix) {
  SetProgramNames();
  EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());
  EXPECT_EQ(QGuiApplication::applicationName(), "KPR");
  MainWindow& w = Start();
  EXPECT_EQ(w.about_box()->windowTitle(), "About TARN Ledgerline 1.06");
}

// Every window shows the program's icon, and the program names the launcher
// the build installs, through which a Wayland desktop finds that icon.
TEST_F(MainWindowTest, WindowsCarryTheProgramsIconAndNameTheirLauncher) {
  SetProgramNames();
  SetProgramIcon();
  MainWindow& w = Start();
  for (QWidget* window : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.about_box())}) {
    const QImage picture = window->windowIcon().pixmap(48, 48).toImage();
    ASSERT_EQ(picture.size(), QSize(48, 48)) << window->windowTitle().toStdString();
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) drawn += qAlpha(picture.pixel(x, y)) > 0;
    }
    EXPECT_GT(drawn, 48 * 48 / 2) << "an icon, not an empty or missing picture";
  }
  const QString launcher = QGuiApplication::desktopFileName() + ".desktop";
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(testing::BinaryDir()) + "/packaging/" + launcher))
      << launcher.toStdString();
}

// A screen reader reads each field with its label and each picture button
// by the name under its picture.
TEST_F(MainWindowTest, LabelsHaveTheirFieldsAndPictureButtonsTheirNames) {
  MainWindow& w = Start();
  for (QLabel* label : w.findChildren<QLabel*>()) {
    const QString text = label->text();
    const bool field_label = text.endsWith(':') || text == "Default Folder";
    if (!field_label) continue;  // pictures and read-only lines
    EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
  }
  int buttons = 0;
  for (QToolButton* b : w.findChildren<QToolButton*>()) {
    if (!b->objectName().startsWith("Btn")) continue;
    ++buttons;
    EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(b->accessibleName(), b->text()) << b->objectName().toStdString();
  }
  EXPECT_GT(buttons, 10);
}

// A pick list's help request (F1; its own test checks the key) opens the
// help window at that topic.
TEST_F(MainWindowTest, PickListsHelpRequestsOpenTheHelpWindow) {
  MainWindow& w = Start();
  const struct {
    PickListForm* list;
    const char* topic;
  } cases[] = {{w.pick_folder_form(), "570"}, {w.pick_account_form(), "550"},
               {w.pick_income_form(), "510"}, {w.pick_expense_form(), "530"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    emit c.list->HelpRequested(c.topic);
    EXPECT_EQ(w.help_viewer()->current_topic(), c.topic);
  }
}

TEST_F(MainWindowTest, MissingTableStopsWithTheMessageAndCreatesNothing) {
  for (const char* f : {"FolTag.ntx", "Folder.cgp", "IncDate.ntx"}) std::remove(Path(f).c_str());
  std::remove(Path("FOLDER.dbf").c_str());
  Start(/*expect_ok=*/false);
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_EQ(ui_.texts()[0],
            "Database files not found in startup directory\r\nProgram must be started from the "
            "directory containing the data files.");
  for (const char* f : {"FolTag.ntx", "Folder.cgp", "IncDate.ntx"}) {
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(f)))) << f;
  }
}

TEST_F(MainWindowTest, MissingIndexFilesAreRecreatedSilently) {
  QDir dir(QString::fromStdString(dir_.path()));
  for (const QString& f : dir.entryList({"*.ntx", "*.cgp"})) ASSERT_TRUE(dir.remove(f));
  Start();
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_TRUE(ui_.progress().empty());
  EXPECT_EQ(dir.entryList({"*.ntx"}).size(), 7);
  EXPECT_EQ(dir.entryList({"*.cgp"}).size(), 5);
}

TEST_F(MainWindowTest, SecondCopyOnTheSameDirectoryIsRefused) {
  Start();
  testing::ScriptedUi other_ui;
  DataStore other_store(dir_.path(), &other_ui);
  MainWindow second(other_store);
  second.set_splash_milliseconds(0);
  EXPECT_FALSE(second.StartUp());
  ASSERT_EQ(other_ui.texts().size(), 1u);
  EXPECT_TRUE(other_ui.texts()[0].startsWith("TARN Ledgerline is already running"));
}

TEST_F(MainWindowTest, FolderBoxListsFoldersAndChoosingSetsDefaultFolder) {
  AddFolders({1, 2});
  MainWindow& w = Start();
  w.RefillFolderBoxIfNeeded();
  const QString pad = QString(30 - 8, ' ');
  EXPECT_EQ(FolderItems(), (QStringList{"  -1 - No Default", "   1 - Folder 1" + pad,
                                        "   2 - Folder 2" + pad}));
  w.FolderChosen(2);
  EXPECT_EQ(w.state().DefaultFolder, 2);
  w.FolderChosen(0);
  EXPECT_EQ(w.state().DefaultFolder, -1);
}

TEST_F(MainWindowTest, TypingIntoTheFolderBoxChangesNothing) {
  AddFolders({1, 2});
  MainWindow& w = Start();
  w.RefillFolderBoxIfNeeded();
  auto* box = Find<QComboBox>("FolderCBox");
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_2);
  QTest::keyClicks(box, "Folder");
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(w.state().DefaultFolder, -1);
}

TEST_F(MainWindowTest, EraseAllLeavesOnlyNoDefaultAndNoDefaultFolder) {
  AddFolders({1, 2});
  MainWindow& w = Start();
  w.RefillFolderBoxIfNeeded();
  w.FolderChosen(2);
  for (int i = 0; i < 5; ++i) ui_.Answer(true);
  w.EraseDataClicked();
  EXPECT_TRUE(w.state().RefillFolderBox);
  w.RefillFolderBoxIfNeeded();
  EXPECT_EQ(FolderItems(), QStringList{"  -1 - No Default"});
  EXPECT_EQ(Find<QComboBox>("FolderCBox")->currentIndex(), 0);
  EXPECT_EQ(w.state().DefaultFolder, -1) << "folder 2 is gone: no list may filter by it";
}

// After a refill the box shows the Default Folder by its number wherever it
// now stands, and shows "No Default" (with no default in use) when it is gone.
TEST_F(MainWindowTest, DefaultFolderFollowsItsFolderAcrossARefill) {
  AddFolders({1, 2, 3});
  MainWindow& w = Start();
  w.RefillFolderBoxIfNeeded();
  w.FolderChosen(2);  // folder 2
  ASSERT_EQ(w.state().DefaultFolder, 2);
  auto delete_folder = [&](uint32_t recno) {
    store_->OpenFolders();
    EXPECT_TRUE(store_->folders().Go(recno).ok());
    ASSERT_TRUE(store_->folders().Delete().ok());
    store_->CloseAll();
    w.state().RefillFolderBox = true;
    w.RefillFolderBoxIfNeeded();
  };
  delete_folder(1);  // folder 1: folder 2 moves up a place
  auto* box = Find<QComboBox>("FolderCBox");
  EXPECT_EQ(box->currentText().left(4), "   2");
  EXPECT_EQ(w.state().DefaultFolder, 2);
  delete_folder(2);  // folder 2 itself
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(w.state().DefaultFolder, -1);
}

TEST_F(MainWindowTest, InvalidReportDateIsRefusedAndTheRangeKept) {
  MainWindow& w = Start();
  auto* from = Find<QLineEdit>("MaskEdit1");
  const QDateTime before = w.state().ReportFrom;
  from->setText("13/01/27");
  EXPECT_FALSE(w.RangeLeft(from));
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Invalid Date Entered"});
  EXPECT_EQ(w.state().ReportFrom, before);
  // What is shown is what is in use, however the field was left.
  EXPECT_EQ(from->text(), LocaleFormats::DateToText(before.date()));
  from->setText("03/07/27");
  EXPECT_TRUE(w.RangeLeft(from));
  EXPECT_EQ(w.state().ReportFrom.date(), QDate(2027, 3, 7));
}

TEST_F(MainWindowTest, LeavingPacksOnlyAfterADeletion) {
  AddFolders({1, 2});
  {
    MainWindow& w = Start();
    w.close();
    EXPECT_TRUE(ui_.progress().empty());
    window_.reset();
  }
  MainWindow& w = Start();
  store_->OpenFolders();
  ASSERT_TRUE(store_->folders().Delete().ok());
  EXPECT_TRUE(store_->PackPending());
  store_->CloseAll();
  w.close();
  ASSERT_FALSE(ui_.progress().empty());
  EXPECT_EQ(ui_.progress().front(), "show:Packing Data Files");
  EXPECT_EQ(ui_.progress().back(), "hide");
  store_->OpenFolders();
  EXPECT_EQ(store_->folders().RecCount(), 1u);
  store_->CloseAll();
}

TEST_F(MainWindowTest, AboutShowsOkOnlyAfterTheSplash) {
  window_ = std::make_unique<MainWindow>(*store_);
  window_->set_splash_milliseconds(0);
  window_->about_box()->SetSplashMode(true);
  EXPECT_FALSE(window_->about_box()->ok_visible());
  ASSERT_TRUE(window_->StartUp());
  EXPECT_TRUE(window_->about_box()->ok_visible());
  EXPECT_FALSE(window_->about_box()->isVisible());
}

TEST_F(MainWindowTest, EveryOperationIsEnabled) {
  Start();
  for (const char* name : {"BtnBackup", "BtnRestore", "BtnUpgrade", "BtnReIndex", "BtnPack", "BtnEraseData", "BtnFolders", "BtnAccountE",
                           "BtnAccountI", "BtnIncome", "BtnExpense", "BtnImport", "BtnImportStatement", "BtnRateChange",
                           "BtnArchive", "BtnDeArchive"}) {
    EXPECT_TRUE(Find<QToolButton>(name)->isEnabled()) << name;
  }
}

// Both summary menu items run their report over the one folder and show it,
// closing their tables afterwards; with nothing in range they say so.
TEST_F(MainWindowTest, SummaryMenusOpenTheViewer) {
  AddFolders({1});
  AddAccounts(true, {2});
  MainWindow& w = Start();
  for (QMenu* menu : w.findChildren<QMenu*>()) {
    for (QAction* a : menu->actions()) {
      if (a->text().endsWith("&Summary")) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
      }
    }
  }
  store_->OpenIncomes();
  ASSERT_TRUE(store_->incomes().AppendBlank().ok());
  ASSERT_TRUE(store_->StoreIncome({2, w.state().ReportFrom, "Fee", Money::FromCents(500), 1, false, false}).ok());
  store_->CloseAll();
  QString shown;
  ui_.OnModal([&](QDialog* viewer) {
    shown = viewer->objectName();
    return 0;
  });
  w.SummaryClicked(/*income=*/true);
  EXPECT_EQ(shown, "TReportF");
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_FALSE(store_->AnyTableOpen()) << "the operation closes its tables";
  w.SummaryClicked(/*income=*/false);  // no expense at all
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Report contains no data."});
}

// The detail items open their report; the account variant first asks for
// the account and runs only when one is selected.
TEST_F(MainWindowTest, DetailMenusOpenTheViewerAndTheAccountVariantAsksFirst) {
  AddFolders({1});
  AddAccounts(true, {2, 4});
  MainWindow& w = Start();
  store_->OpenIncomes();
  for (int account : {2, 4}) {
    ASSERT_TRUE(store_->incomes().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreIncome({account, w.state().ReportFrom, "Fee", Money::FromCents(500), 1, false, false}).ok());
  }
  store_->CloseAll();
  std::vector<QString> shown;
  auto viewer = [&](QDialog* form) {
    shown.push_back(form->objectName());
    return 0;
  };
  ui_.OnModal(viewer);
  w.DetailClicked(/*income=*/true, /*one_account=*/false);
  // The account variant: Exit in the pick list runs nothing.
  ui_.OnModal([&](QDialog* pick) {
    shown.push_back(pick->objectName());
    w.state().SelAccount = -1;
    return 0;
  });
  w.DetailClicked(true, true);
  // Select account 4 (its record number is 2), then the viewer.
  ui_.OnModal([&](QDialog* pick) {
    shown.push_back(pick->objectName());
    w.state().SelAccount = 2;
    return 0;
  });
  ui_.OnModal(viewer);
  w.DetailClicked(true, true);
  EXPECT_EQ(shown, (std::vector<QString>{"TReportF", "TPickAcc", "TPickAcc", "TReportF"}));
  EXPECT_EQ(w.state().AccountKind, AccountKind::kIncome);
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_FALSE(store_->AnyTableOpen());
}

// The general ledger always has its opening and closing lines: the button
// opens the viewer even on empty books.
TEST_F(MainWindowTest, GeneralLedgerButtonOpensTheViewer) {
  AddFolders({1});
  Start();
  EXPECT_TRUE(Find<QToolButton>("BtnGLRpt")->isEnabled());
  QString shown;
  ui_.OnModal([&](QDialog* viewer) {
    shown = viewer->objectName();
    return 0;
  });
  Find<QToolButton>("BtnGLRpt")->click();
  EXPECT_EQ(shown, "TReportF");
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_FALSE(store_->AnyTableOpen());
}

// Both profit items open the viewer; the monthly one leaves the report
// range as it was.
TEST_F(MainWindowTest, ProfitMenusOpenTheViewerAndKeepTheRange) {
  AddFolders({1});
  MainWindow& w = Start();
  w.state().ReportFrom = QDateTime(QDate(2027, 2, 10), QTime(0, 0));
  const QDateTime from = w.state().ReportFrom;
  std::vector<QString> shown;
  for (int i = 0; i < 2; ++i) {
    ui_.OnModal([&](QDialog* viewer) {
      shown.push_back(viewer->objectName());
      return 0;
    });
  }
  w.ProfitClicked(/*weekly=*/true);
  w.ProfitClicked(/*weekly=*/false);
  EXPECT_EQ(shown, (std::vector<QString>{"TReportF", "TReportF"}));
  EXPECT_EQ(w.state().ReportFrom, from);
  EXPECT_FALSE(store_->AnyTableOpen());
}

TEST_F(MainWindowTest, ChartOfAccountsMenusOpenTheViewerOnTheirChart) {
  AddAccounts(true, {1, 2});
  MainWindow& w = Start();
  for (QMenu* menu : w.findChildren<QMenu*>()) {
    for (QAction* a : menu->actions()) {
      if (a->text() == "&Chart of Accounts") {
        EXPECT_TRUE(a->isEnabled());
      }
    }
  }
  QString shown;
  ui_.OnModal([&](QDialog* viewer) {
    shown = viewer->objectName();
    return 0;
  });
  w.ChartOfAccountsClicked(/*income_chart=*/true);
  EXPECT_EQ(shown, "TReportF");
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_FALSE(store_->AnyTableOpen()) << "the operation closes its tables";

  w.ChartOfAccountsClicked(/*income_chart=*/false);  // the expense chart is empty
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Report contains no data."});
}

}  // namespace
}  // namespace kpr
