// The program on a data directory that cannot be written (a file system
// that refuses every write, as a read-only medium does, whoever runs the
// tests): it says so once, shows the books with every operation that
// writes disabled, runs what only reads, and leaves every file as it was.
// Books that would need mending first are refused, naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <sys/stat.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <map>

#include "app/main_window.h"
#include "app/setup_page.h"
#include "bulk/archive_change.h"
#include "classify/definition_form.h"
#include "data/change_journal.h"
#include "engine/group_file.h"
#include "forms/pick_list_form.h"
#include "ledger/entry_form.h"
#include "maint/drive_dir_chooser.h"
#include "reports/report_viewer.h"
#include "tests/support/data_dir.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/table_helpers.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

using testing::ProgramExit;
using testing::ScriptedUi;

// This is the one message a read-only start shows; it is compared word for word.
const char kWarning[] = "The data directory is read-only: changes cannot be saved.";

// The fixture holds folder 1, income account 1, expense account 2, two incomes, one expense and a
// finished 2026 archive. Tests start their own store and window on it through StartOn.
class ReadOnlyTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::SetFixed(QDateTime(QDate(2027, 2, 15), QTime(9, 0)));
    AddFolders({1});
    AddAccounts(true, {1});
    AddAccounts(false, {2});
    store_->OpenIncomes();
    // Only the 2026-06-01 income falls in the 2026 archive range below; every other record is
    // dated 2027, which is why exactly 1 record is marked.
    for (const QDate& d : {QDate(2026, 6, 1), QDate(2027, 2, 3)}) {
      ASSERT_TRUE(store_->incomes().AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncome({1, QDateTime(d, QTime(0, 0)), "Fee", Money::FromCents(500), 1, false, false}).ok());
    }
    store_->OpenExpenses();
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreExpense({QDateTime(QDate(2027, 2, 4), QTime(0, 0)), 0, 2, 1, "Shop",
                       Money::FromCents(250), "", false}).ok());
    store_->CloseAll();
    // A finished bulk change: writable books offer its undo.
    long marked = 0;
    ASSERT_TRUE(MarkArchive(*store_, true, QDate(2026, 1, 1), QDate(2026, 12, 31), &marked).ok());
    ASSERT_EQ(marked, 1);
    // The messages from building the books are cleared, so the tests see only what the program
    // itself shows.
    ui_.Clear();
  }
  void TearDown() override {
    window_.reset();
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  // Starts the program on the fixture's directory, through a file system
  // that refuses every write there when read_only.
  bool StartOn(bool read_only) {
    // The refusal is set before the store is made, so the store meets it from its very first file
    // access.
    faulty_.set_read_only_dir(read_only ? dir_.path() : "");
    // The old window refers to the old store, so it must be destroyed before store_on_ is
    // replaced.
    window_.reset();
    store_on_ = std::make_unique<DataStore>(dir_.path(), &ui_, &faulty_);
    // A fatal end throws ProgramExit instead of ending the test process, so the refusal tests can
    // catch it and read its message.
    store_on_->SetExitHandler([](const std::string& m) { throw ProgramExit{m}; });
    window_ = std::make_unique<MainWindow>(*store_on_);
    window_->set_splash_milliseconds(0);
    return window_->StartUp();
  }

  // A control that cannot be found counts as disabled, and also records a failure naming it.
  bool Enabled(QWidget* within, const char* name) {
    auto* w = within->findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w != nullptr && w->isEnabled();
  }

  testing::FaultyFileSystem faulty_;
  std::unique_ptr<DataStore> store_on_;
  std::unique_ptr<MainWindow> window_;
};

// The controls that start something, and whether each is enabled on
// read-only books; on writable ones every one is.
struct Control {
  const char* name;
  bool read_only_enabled;
};
// For example, BtnImport must be enabled on writable books and disabled on read-only ones, while
// BtnIncome stays enabled on both.
const Control kWindowControls[] = {
    {"BtnIncome", true},      {"BtnAccountI", true},   {"BtnFolders", true},
    {"BtnAccountE", true},    {"BtnExpense", true},    {"BtnImport", false},
    {"BtnRateChange", false}, {"BtnImportStatement", false}, {"FolderCBox", true},
    {"BtnExpRpt", true},
    {"BtnProfRpt", true},     {"BtnGLRpt", true},      {"BtnIncRpt", true},
    {"MaskEdit1", true},      {"MaskEdit2", true},     {"BtnBackup", true},
    {"BtnRestore", false},    {"BtnArchive", false},   {"BtnDeArchive", false},
    {"BtnReIndex", false},    {"BtnPack", false},      {"BtnEraseData", false},
    {"BtnUpgrade", false},    {"BtnUndo", false},      {"BtnHelp500", true},
    {"BtnHelp600", true},     {"BtnHelp400", true},
};
// These controls are looked up under the setup page, not under the central widget.
const Control kSetupControls[] = {
    {"BtnFont", false},  {"BtnPSetup", true},    {"MaskEdit3", false},
    {"MaskEdit4", false}, {"BtnHelpSetup", true},
};

TEST_F(ReadOnlyTest, StartSaysSoOnceAndEnablesOnlyWhatReads) {
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "writable");
    ui_.Clear();
    ASSERT_TRUE(StartOn(read_only));
    EXPECT_EQ(store_on_->read_only(), read_only);
    if (read_only) {
      // Exactly one message, the warning, and nothing else is shown at a read-only start.
      ASSERT_EQ(ui_.shown().size(), 1u);
      EXPECT_EQ(ui_.shown()[0].text, kWarning);
      EXPECT_EQ(ui_.shown()[0].kind, UiServices::Kind::kWarning);
    } else {
      EXPECT_TRUE(ui_.shown().empty());
    }
    // With no business name set, the writable title is "TARN Ledgerline 1.06 - ". The read-only
    // title appends " (read-only)", which leaves two spaces after the dash.
    EXPECT_EQ(window_->windowTitle(),
              QString("TARN Ledgerline 1.06 - ") + (read_only ? " (read-only)" : ""));
    QWidget* central = window_->centralWidget();
    for (const Control& c : kWindowControls) {
      // On writable books every listed control must be enabled; on read-only books only those
      // marked true.
      EXPECT_EQ(Enabled(central, c.name), !read_only || c.read_only_enabled) << c.name;
    }
    for (const Control& c : kSetupControls) {
      EXPECT_EQ(Enabled(window_->setup_page(), c.name), !read_only || c.read_only_enabled)
          << c.name;
    }
    // Reports, help, about and exit: every menu item only reads.
    for (QMenu* menu : window_->findChildren<QMenu*>()) {
      // Menu items are expected enabled in both modes, since each one only reads.
      for (QAction* a : menu->actions()) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
      }
    }
  }
}

// Each record command's pick list and edit form, as the loop shows them:
// which of their buttons are enabled, by caption.
TEST_F(ReadOnlyTest, RecordListsShowRecordsButOfferNoChange) {
  // Each command is called through a member pointer, so one loop drives all five record commands.
  const struct {
    const char* name;
    void (MainWindow::*clicked)();
  } commands[] = {{"incomes", &MainWindow::IncomeClicked},
                  {"expenses", &MainWindow::ExpenseClicked},
                  {"folders", &MainWindow::FoldersClicked},
                  {"expense accounts", &MainWindow::AccountsEClicked},
                  {"income accounts", &MainWindow::AccountsIClicked}};
  // The map is keyed by caption, so two buttons with the same caption would keep only the last
  // one's state.
  auto buttons = [](QDialog* d) {
    std::map<QString, bool> out;
    for (QPushButton* b : d->findChildren<QPushButton*>()) out[b->text()] = b->isEnabled();
    return out;
  };
  using Buttons = std::map<QString, bool>;
  for (const bool read_only : {false, true}) {
    ASSERT_TRUE(StartOn(read_only));
    const Buttons want_list = {{"Select", true}, {"New", !read_only}, {"Exit", true}};
    const Buttons want_form = {{"Save", !read_only}, {"Delete", !read_only}, {"Cancel", true}};
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.name) + (read_only ? ", read-only" : ", writable"));
      Buttons list, form;
      // Three handlers are queued in the order the command shows its windows. First comes the pick
      // list, then the form opened from its first row, then the pick list again, left by Exit.
      ui_.OnModal([&](QDialog* d) {
        auto* pick = dynamic_cast<PickListForm*>(d);
        EXPECT_NE(pick, nullptr);
        if (pick == nullptr) return 0;
        // FormShow is called here so the buttons are read in the state the form gives them when it
        // is shown.
        pick->FormShow();
        list = buttons(d);
        // PickRow opens the edit form as a nested modal window, which the second handler takes.
        pick->PickRow();  // the first record: its form opens
        return d->result();
      });
      bool typing = false;
      ui_.OnModal([&](QDialog* d) {
        if (auto* entry = dynamic_cast<EntryForm*>(d)) entry->FormShow();
        if (auto* definition = dynamic_cast<DefinitionForm*>(d)) definition->FormShow();
        form = buttons(d);
        // Read-only, the fields take no typing either.
        for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
          // A line edit inside a combo box is skipped. Any other line edit that is not read-only
          // counts as a field that takes typing.
          if (qobject_cast<QComboBox*>(e->parentWidget()) == nullptr && !e->isReadOnly()) typing = true;
        }
        // Rejecting leaves the form without saving anything.
        d->reject();
        return d->result();
      });
      ui_.OnModal([](QDialog* d) {
        dynamic_cast<PickListForm*>(d)->BtnExitClick();
        return d->result();
      });
      (window_.get()->*c.clicked)();
      // An empty queue shows that the command opened all three queued windows.
      EXPECT_FALSE(ui_.modals_left());
      EXPECT_EQ(list, want_list);
      EXPECT_EQ(form, want_form);
      // Fields may take typing only on writable books.
      EXPECT_EQ(typing, !read_only);
    }
  }
}

// Looking at records, every kind of report with an export, a backup to
// another directory and leaving: not one file of the data directory is
// written, touched, made or removed.
TEST_F(ReadOnlyTest, ReadingRunLeavesEveryFileAsItWas) {
  // The snapshot is taken before the program starts and compared only after the window and store
  // are gone.
  const testing::DirSnapshot before = testing::SnapshotDir(dir_.path());
  testing::TempDir elsewhere;
  ASSERT_TRUE(StartOn(true));
  MainWindow& w = *window_;
  w.RefillFolderBoxIfNeeded();
  ui_.Clear();

  int viewers = 0;
  // Each call queues the file answer for the export and a viewer handler that exports and counts
  // the viewers shown. It must be called before the report it belongs to is run.
  auto view_and_export = [&](const QString& file) {
    ui_.AnswerFile(QString::fromStdString(elsewhere.File(file.toStdString())));
    ui_.OnModal([&](QDialog* d) {
      auto* viewer = dynamic_cast<ReportViewer*>(d);
      EXPECT_NE(viewer, nullptr);
      if (viewer == nullptr) return 0;
      ++viewers;
      viewer->ExportClicked(false);
      return 0;
    });
  };
  view_and_export("ledger.txt");
  w.GeneralLedgerClicked();
  view_and_export("summary.txt");
  w.SummaryClicked(/*income=*/true);
  view_and_export("detail.txt");
  w.DetailClicked(/*income=*/false, /*one_account=*/false);
  view_and_export("profit.txt");
  w.ProfitClicked(/*weekly=*/false);
  view_and_export("chart.txt");
  w.ChartOfAccountsClicked(/*income_chart=*/true);
  // All five report commands must have reached the viewer.
  EXPECT_EQ(viewers, 5);
  for (const char* f : {"ledger.txt", "summary.txt", "detail.txt", "profit.txt", "chart.txt"}) {
    // Each export must have written a non-empty file outside the data directory.
    EXPECT_FALSE(testing::ReadFileBytes(elsewhere.File(f)).empty()) << f;
  }

  // The backup's directory chooser is pointed at the other directory and confirmed with OK.
  ui_.OnModal([&](QDialog* d) {
    auto* chooser = dynamic_cast<DriveDirChooser*>(d);
    EXPECT_NE(chooser, nullptr);
    if (chooser == nullptr) return 0;
    chooser->SelectDirectory(QString::fromStdString(elsewhere.path()));
    chooser->findChild<QPushButton*>("BtnOK")->click();
    return chooser->result();
  });
  w.BackupClicked();
  // Each table's .bak copy must match its .dbf byte for byte.
  for (const char* t : {"ACC", "ACCI", "FOLDER", "EXP5", "INC5"}) {
    EXPECT_EQ(testing::ReadFileBytes(elsewhere.File(std::string(t) + ".bak")),
              testing::ReadFileBytes(Path(std::string(t) + ".dbf")))
        << t;
  }
  // No warning or error may have been shown anywhere during the reading run.
  for (const auto& shown : ui_.shown()) {
    EXPECT_EQ(shown.kind, UiServices::Kind::kInformation) << shown.text.toStdString();
  }
  EXPECT_FALSE(ui_.modals_left());

  // The window is closed, then the window and store are destroyed before the snapshot. Anything
  // written at close or destruction is therefore counted.
  w.close();
  window_.reset();
  store_on_.reset();
  EXPECT_EQ(testing::SnapshotDir(dir_.path()), before);
}

// Books that the start would mend first: each refused with the file and
// why, through the program's fatal end, leaving the directory as it was.
struct Refusal {
  // Each case has a name for the test, a damage step, and the file and reason the refusal must
  // give.
  const char* name;
  std::function<void(const std::string& dir)> damage;
  std::string file;
  std::string reason;
};

// The test framework prints a parameter through PrintTo, so a failing case is named by its name
// field.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// This writes the one-letter state at byte offset 8 of the change journal.
void SetJournalState(const std::string& dir, const char* state) {
  testing::PatchFile(dir + "/" + ChangeJournal::kFileName, 8, state);
}

class ReadOnlyRefusalTest : public ReadOnlyTest,
                            public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadOnlyRefusalTest, IsRefusedNamingTheFileAndChangesNothing) {
  const Refusal& r = GetParam();
  // The damage is done before the snapshot, so the comparison checks only that the refused start
  // adds no change of its own.
  r.damage(dir_.path());
  const testing::DirSnapshot before = testing::SnapshotDir(dir_.path());
  std::string exit_message;
  try {
    // A refused start must throw ProgramExit; returning at all means the start went on.
    StartOn(true);
    ADD_FAILURE() << "the start went on";
  } catch (const ProgramExit& e) {
    exit_message = e.message;
  }
  // The message names the directory by its absolute path, so the expected text uses that path too.
  const QString dir = QDir(QString::fromStdString(dir_.path())).absolutePath();
  const QString what = QString::fromStdString(r.file + " " + r.reason);
  ASSERT_EQ(ui_.shown().size(), 1u);
  EXPECT_EQ(ui_.shown()[0].kind, UiServices::Kind::kWarning);
  const QString text = ui_.shown()[0].text;
  EXPECT_TRUE(text.startsWith("The data directory " + dir + " is read-only, and the books in it "
                              "cannot be used as they are: " + what))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Copy the data directory to a place that can be written"));
  EXPECT_TRUE(text.contains("kprdata check --repair"));
  // The fatal end's own message must also name the damaged file.
  EXPECT_NE(exit_message.find(r.file), std::string::npos) << exit_message;
  EXPECT_EQ(testing::SnapshotDir(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Books, ReadOnlyRefusalTest,
    ::testing::Values(
        Refusal{"UnfinishedChange", [](const std::string& d) { SetJournalState(d, "U"); },
                ChangeJournal::kFileName,
                "holds the archive that did not finish, which must be rolled back"},
        Refusal{"UnfinishedUndo", [](const std::string& d) { SetJournalState(d, "R"); },
                ChangeJournal::kFileName,
                "holds the undo of the archive, which did not finish and must be completed"},
        Refusal{"DamagedJournal",
                [](const std::string& d) {
                  // Cutting the journal to 20 bytes leaves it unreadable.
                  testing::TruncateFile(d + "/" + ChangeJournal::kFileName, 20);
                },
                ChangeJournal::kFileName, "cannot be read"},
        Refusal{"MissingIndex",
                [](const std::string& d) { std::remove((d + "/EDate.ntx").c_str()); },
                "EDate.ntx", "is missing and would have to be re-created"},
        Refusal{"MissingGroupFile",
                [](const std::string& d) { std::remove((d + "/Folder.cgp").c_str()); },
                "Folder.cgp", "is missing and would have to be re-created"},
        Refusal{"GroupWithoutATag",
                [](const std::string& d) {
                  // Dropping the last of the two tags leaves the group file naming fewer indexes
                  // than EXP5.dbf has.
                  const std::string path = d + "/exp5.cgp";
                  GroupFile g;
                  ASSERT_TRUE(GroupFile::Read(FileSystem::Default(), path, &g).ok());
                  ASSERT_EQ(g.tags.size(), 2u);
                  g.tags.pop_back();
                  ASSERT_TRUE(g.Write(FileSystem::Default(), path).ok());
                },
                "exp5.cgp",
                "cannot be read or does not list every index of EXP5.dbf, and would have to be "
                "re-created"},
        Refusal{"TableChangedBehindItsIndexes",
                [](const std::string& d) {
                  // Another program wrote the table: its time is not the
                  // one the group file vouches for.
                  struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
                  // This sets the table's modification time to 2000000000 seconds and leaves its
                  // access time untouched (UTIME_OMIT). The indexes are then out of step with the
                  // table.
                  ASSERT_EQ(::utimensat(AT_FDCWD, (d + "/INC5.dbf").c_str(), later, 0), 0);
                },
                "IncDate.ntx", "is out of step with INC5.dbf and would have to be rebuilt"},
        // Read-only is known before anything is mended: the restore is
        // not half completed on a medium that refuses its renames.
        Refusal{"UnfinishedRestore",
                [](const std::string& d) {
                  // A copy of the table with a pending-restore suffix, together with a swap list
                  // naming that copy and its target, makes a restore that looks unfinished.
                  testing::WriteFileBytes(d + "/INC5.dbf.kprrestore",
                                          testing::ReadFileBytes(d + "/INC5.dbf"));
                  testing::WriteFileBytes(d + "/KPRSWAP.LST", "INC5.dbf.kprrestore/INC5.dbf\n");
                },
                "KPRSWAP.LST",
                "holds a restore or upgrade that did not finish, which must be completed"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kpr
