/*
 * Exercises the data store against a fixture data directory: which table files must be present,
 * folder numbering, index rebuilds (all tables, or only those with missing or out-of-step files),
 * how records load and store, fatal opens, pack tracking and the settings in force. Each test
 * opens the tables it needs on store_ and ends with CloseAll. The fixture's ui_ records progress
 * steps and shown texts for the tests to compare. StoreAccess exposes the store's engine so its
 * settings can be checked after a rebuild.
 */
#include "data/data_store.h"
#include "data/store_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "text/clock.h"
#include "text/date_text.h"
#include "tests/support/data_dir.h"
#include "tests/support/table_helpers.h"
#include "tools/data_check.h"

namespace kpr {
namespace {

using testing::DataDirFixture;
using testing::ProgramExit;

class DataStoreTest : public DataDirFixture {
 protected:
  // A test that fixes the clock would otherwise leave the fixed moment in force for every later
  // test.
  void TearDown() override { Clock::Reset(); }

  // Walks from Top with Skip(1) while Found, so the numbers come out in the order the open table
  // is traversed (ascending in the tests below, e.g. added {3, 1, 2} reads {1, 2, 3}). It opens
  // and closes the folders itself.
  std::vector<int> FolderNumbersInOrder() {
    std::vector<int> out;
    store_->OpenFolders();
    RecordTable folders = store_->folders();
    for (Moved p = folders.Top(); p.Found(); p = folders.Skip(1)) {
      out.push_back(store_->LoadFolder().FolNo);
    }
    store_->CloseAll();
    return out;
  }

  // Inode and modification time of each file, to see which were written anew
  // (a freed inode may be reused by the next new file).
  std::map<std::string, std::pair<ino_t, int64_t>> Inodes(const std::vector<std::string>& names) {
    std::map<std::string, std::pair<ino_t, int64_t>> out;
    for (const auto& n : names) {
      // A file that cannot be stat'ed maps to {0, 0}, which differs from any earlier entry, and
      // the rebuild test checks the inode is nonzero to prove every file exists.
      struct stat st {};
      out[n] = ::stat(Path(n).c_str(), &st) == 0
                   ? std::make_pair(st.st_ino, int64_t{st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec})
                   : std::make_pair(ino_t{0}, int64_t{0});
    }
    return out;
  }
};

TEST_F(DataStoreTest, DataFilesPresentNeedsEverySixTables) {
  EXPECT_TRUE(store_->DataFilesPresent());
  // Each table is moved away alone and put back before the next, so a single missing table must be
  // enough to fail the check.
  for (const char* name : {"KPR1.dbf", "ACC.dbf", "EXP5.dbf", "FOLDER.dbf", "INC5.dbf", "ACCI.dbf"}) {
    const std::string moved = Path(std::string(name) + ".away");
    ASSERT_EQ(std::rename(Path(name).c_str(), moved.c_str()), 0);
    EXPECT_FALSE(store_->DataFilesPresent()) << name;
    ASSERT_EQ(std::rename(moved.c_str(), Path(name).c_str()), 0);
  }
}

TEST_F(DataStoreTest, DataFilesPresentIgnoresCase) {
  // A lower-case name with an upper-case extension is still found, and Skip(0) at end of file
  // shows the empty table opened.
  ASSERT_EQ(std::rename(Path("FOLDER.dbf").c_str(), Path("folder.DBF").c_str()), 0);
  EXPECT_TRUE(store_->DataFilesPresent());
  store_->OpenFolders();
  EXPECT_EQ(store_->folders().Skip(0).position, Position::kEndOfFile);
  store_->CloseAll();
}

// Folder numbers added first, then the lowest unused number expected: {4, 1, 2} uses 1 and 2, so
// 3; {2, 3} leaves 1 free; no folders gives 1.
struct NextFolderCase {
  std::vector<int> folders;
  int expected;
};

class NextFolderNumberTest : public DataStoreTest,
                             public ::testing::WithParamInterface<NextFolderCase> {};

TEST_P(NextFolderNumberTest, FindsLowestUnusedNumber) {
  AddFolders(GetParam().folders);
  store_->OpenFolders();
  EXPECT_EQ(store_->NextFolderNumber(), GetParam().expected);
  store_->CloseAll();
}

INSTANTIATE_TEST_SUITE_P(Cases, NextFolderNumberTest,
                         ::testing::Values(NextFolderCase{{1, 2, 4}, 3},
                                           NextFolderCase{{1, 2, 3}, 4}, NextFolderCase{{}, 1},
                                           NextFolderCase{{2, 3}, 1},
                                           NextFolderCase{{4, 1, 2}, 3}),
                         [](const ::testing::TestParamInfo<NextFolderCase>& info) {
                           // Parameter names read like "Folders_1_2_4"; the empty case would give
                           // a bare "Folders", so it is named "NoFolders".
                           std::string name = "Folders";
                           for (int n : info.param.folders) name += "_" + std::to_string(n);
                           return info.param.folders.empty() ? std::string("NoFolders") : name;
                         });

TEST_F(DataStoreTest, DeletedFolderIsNeverReachedThroughItsTag) {
  AddFolders({1, 2, 3});
  store_->OpenFolders();
  // The table opens on folder 1, so Skip(1) lands on folder 2; deleting it frees 2, which
  // NextFolderNumber returns instead of 4.
  EXPECT_TRUE(store_->folders().Skip(1).ok());  // folder 2
  ASSERT_TRUE(store_->folders().Delete().ok());
  EXPECT_EQ(store_->NextFolderNumber(), 2);
  store_->CloseAll();
  EXPECT_EQ(FolderNumbersInOrder(), (std::vector<int>{1, 3}));
}

TEST_F(DataStoreTest, RebuildAllShowsProgressSteps) {
  store_->RebuildIndexes(false);
  // A full rebuild reports fixed progress steps between show and hide, and leaves the engine with
  // access mode 0 and auto-open on.
  const std::vector<QString> want = {"show:Rebuilding Indexes", "20", "35", "45", "50", "80",
                                     "100", "hide"};
  EXPECT_EQ(ui_.progress(), want);
  EXPECT_EQ(StoreAccess::engine(*store_).access_mode(), 0);
  EXPECT_TRUE(StoreAccess::engine(*store_).auto_open());
}

TEST_F(DataStoreTest, RebuildOnlyMissingTouchesOnlyTheTableWithAMissingFile) {
  const std::vector<std::string> files = {"AccTag.ntx", "Acc.cgp",   "AccITag.ntx", "AccI.cgp",
                                          "FolTag.ntx", "Folder.cgp", "EDate.ntx",  "EAcc.ntx",
                                          "exp5.cgp",   "IncDate.ntx", "IncAcc.ntx", "INC5.cgp"};
  // The first call makes sure every file exists; only the second is measured, and with nothing
  // missing it re-creates nothing and shows no progress.
  store_->RebuildIndexes(true);  // everything present: nothing re-created
  const auto before = Inodes(files);
  store_->RebuildIndexes(true);
  EXPECT_EQ(Inodes(files), before);
  EXPECT_TRUE(ui_.progress().empty());

  // EAcc.ntx belongs to the expense table, so only that table's three files (EDate.ntx, EAcc.ntx,
  // exp5.cgp) may change inode or time.
  ASSERT_EQ(std::remove(Path("EAcc.ntx").c_str()), 0);
  store_->RebuildIndexes(true);
  const auto after = Inodes(files);
  for (const auto& name : files) {
    const bool exp5 = name == "EDate.ntx" || name == "EAcc.ntx" || name == "exp5.cgp";
    EXPECT_NE(after.at(name).first, 0u) << name;
    if (exp5) {
      EXPECT_NE(after.at(name), before.at(name)) << name << " should be re-created";
    } else {
      EXPECT_EQ(after.at(name), before.at(name)) << name << " should be left alone";
    }
  }
}

// A crash between a table's last write and the stamp that vouches for its
// indexes leaves them out of step: the start's rebuild mends them, and
// leaves the other tables' files alone.
TEST_F(DataStoreTest, RebuildOnlyMissingAlsoMendsIndexesOutOfStep) {
  AddFolders({1, 2});
  const std::vector<std::string> others = {"AccTag.ntx", "Acc.cgp", "EDate.ntx", "exp5.cgp"};
  store_->RebuildIndexes(true);
  const auto before = Inodes(others);
  // Making FOLDER.dbf newer leaves its indexes out of step, which the directory check must report
  // before the rebuild and not after.
  testing::TouchLater(Path("FOLDER.dbf"));
  ASSERT_NE(CheckDataDirectory(dir_.path()), std::vector<std::string>{});
  store_->RebuildIndexes(true);
  EXPECT_EQ(CheckDataDirectory(dir_.path()), std::vector<std::string>{});
  EXPECT_EQ(Inodes(others), before);
  EXPECT_EQ(FolderNumbersInOrder(), (std::vector<int>{1, 2}));
}

TEST_F(DataStoreTest, BlankDateLoadsAsNowAndStoresAsToday) {
  // With the clock fixed, a blank date loads as that exact moment but is stored date-only, as
  // "20260309".
  Clock::SetFixed(QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
  store_->OpenIncomes();
  ASSERT_TRUE(store_->incomes().AppendBlank().ok());
  const IncomeRecord blank = store_->LoadIncome();
  EXPECT_EQ(blank.IncDate, QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
  ASSERT_TRUE(store_->StoreIncome(blank).ok());
  EXPECT_EQ(store_->incomes().Text(store_->inc_f().IncDate), "20260309");
  store_->CloseAll();
}

TEST_F(DataStoreTest, StoredLogicalsAreTOrFNeverBlank) {
  store_->OpenIncomes();
  ASSERT_TRUE(store_->incomes().AppendBlank().ok());
  IncomeRecord income;
  income.IncDate = QDateTime(QDate(2026, 1, 5), QTime(0, 0));
  income.IncImp = true;
  ASSERT_TRUE(store_->StoreIncome(income).ok());
  // A set flag stores "T" and an untouched one "F", never a blank field.
  EXPECT_EQ(store_->incomes().Text(store_->inc_f().IncImp), "T");
  EXPECT_EQ(store_->incomes().Text(store_->inc_f().Archive), "F");
  store_->CloseAll();
}

TEST_F(DataStoreTest, SettingsTextIsCutTo59Characters) {
  store_->OpenSettings();
  SettingsRecord settings = store_->LoadSettings();
  EXPECT_EQ(settings.FyMonth, 1);
  EXPECT_EQ(settings.FyDay, 1);
  settings.UName = QString(70, 'u');
  settings.FontName = QString(70, 'f');
  ASSERT_TRUE(store_->StoreSettings(settings).ok());
  store_->CloseAll();
  store_->OpenSettings();
  const SettingsRecord stored = store_->LoadSettings();
  // Seventy characters are cut to 59 and the stored field, 60 wide, pads the last place with a
  // space; FontName is compared trimmed for the same reason.
  EXPECT_EQ(stored.UName, QString(59, 'u') + " ");  // the field is 60 wide
  EXPECT_EQ(stored.FontName.trimmed(), QString(59, 'f'));
  store_->CloseAll();
}

TEST_F(DataStoreTest, AmountTooWideIsRefusedAndRecordUnchanged) {
  store_->OpenIncomes();
  ASSERT_TRUE(store_->incomes().AppendBlank().ok());
  IncomeRecord income{7, QDateTime(QDate(2026, 2, 1), QTime()), "First", Money::FromCents(1250), 1,
                      false, false};
  ASSERT_TRUE(store_->StoreIncome(income).ok());
  income.IncDesc = "Second";
  // 10^14 cents is 10^12 whole units, past the field's limit; the refusal names the field and
  // "INC5.dbf record 1", and reloading shows the first store kept.
  income.IncAmt = Money::FromCents(100000000000000);  // N 12 2 holds at most 999999999.99
  Status s = store_->StoreIncome(income);
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(QString::fromStdString(s.message()).contains("IncAmt", Qt::CaseInsensitive))
      << s.message();
  EXPECT_TRUE(QString::fromStdString(s.message()).contains("INC5.dbf record 1")) << s.message();
  store_->CloseAll();
  store_->OpenIncomes();
  const IncomeRecord kept = store_->LoadIncome();
  EXPECT_EQ(kept.IncDesc.trimmed(), "First");
  EXPECT_EQ(kept.IncAmt, Money::FromCents(1250));
  store_->CloseAll();
}

TEST_F(DataStoreTest, MissingTableEndsTheProgramWithItsName) {
  ASSERT_EQ(std::remove(Path("INC5.dbf").c_str()), 0);
  // OpenIncomes shows one message naming the file in upper case and ends by throwing ProgramExit;
  // FAIL runs only if it returned, and no table is left open.
  try {
    store_->OpenIncomes();
    FAIL() << "the open routine returned";
  } catch (const ProgramExit&) {
  }
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_EQ(ui_.texts()[0], "Unable to open file INC5.DBF\nProgram will now terminate.");
  EXPECT_FALSE(store_->AnyTableOpen());
}

TEST_F(DataStoreTest, DamagedGroupFileIsRecreatedInsteadOfEndingTheProgram) {
  AddFolders({1, 2});
  // An unreadable group file is re-created on open: the folders still read in order and no message
  // is shown.
  testing::WriteFileBytes(Path("Folder.cgp"), "garbage");
  EXPECT_EQ(FolderNumbersInOrder(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(ui_.texts().empty());
}

TEST_F(DataStoreTest, MissingIndexFileIsRebuiltOnOpen) {
  AddFolders({3, 1, 2});
  // With the tag index gone, ascending order from folders added as {3, 1, 2} shows it was rebuilt
  // on open.
  ASSERT_EQ(std::remove(Path("FolTag.ntx").c_str()), 0);
  EXPECT_EQ(FolderNumbersInOrder(), (std::vector<int>{1, 2, 3}));
}

// The pack at exit follows the deletions themselves: a deleted record asks
// for the pack of its table, and only that table's pack answers it.
TEST_F(DataStoreTest, DeletingAsksForThePackOfItsTableUntilItIsPacked) {
  AddFolders({1, 2});
  AddAccounts(true, {1, 2});
  // Pending packs are tracked per table: packing FOLDER leaves ACCI's deleted record pending, and
  // the table name matches regardless of case ("acci").
  EXPECT_FALSE(store_->PackPending());
  store_->OpenFolders();
  ASSERT_TRUE(store_->folders().Go(2).ok());
  ASSERT_TRUE(store_->folders().Delete().ok());
  store_->OpenIncomeAccounts();
  ASSERT_TRUE(store_->income_accounts().Go(1).ok());
  ASSERT_TRUE(store_->income_accounts().Delete().ok());
  store_->CloseAll();
  EXPECT_TRUE(store_->PackPending());
  ASSERT_TRUE(store_->PackTable("FOLDER").ok());
  EXPECT_TRUE(store_->PackPending()) << "ACCI still holds a deleted record";
  ASSERT_TRUE(store_->PackTable("acci").ok());
  EXPECT_FALSE(store_->PackPending());
}

// The settings in force change only when they are stored.
TEST_F(DataStoreTest, StoredSettingsComeIntoForceAndRefusedOnesDoNot) {
  store_->OpenSettings();
  store_->UseSettings(store_->LoadSettings());
  SettingsRecord settings = store_->Settings();
  settings.FyMonth = 7;
  ASSERT_TRUE(store_->StoreSettings(settings).ok());
  EXPECT_EQ(store_->Settings().FyMonth, 7);
  // A refused store leaves Settings() at the last stored value, 7.
  settings.FyMonth = 1000;  // wider than the field
  EXPECT_FALSE(store_->StoreSettings(settings).ok());
  EXPECT_EQ(store_->Settings().FyMonth, 7);
  store_->CloseAll();
}

}  // namespace
}  // namespace kpr

namespace kpr {
namespace {

// A rebuild ended by the fatal path (here: a table that cannot be opened)
// still puts the engine's settings back.
TEST_F(DataStoreTest, RebuildEndedByAFailureRestoresTheEngineSettings) {
  // Without ACC.dbf the rebuild ends through the fatal path, yet auto-open, safety and access mode
  // 0 are restored on the engine.
  ASSERT_EQ(std::remove(Path("ACC.dbf").c_str()), 0);
  EXPECT_THROW(store_->RebuildIndexes(false), ProgramExit);
  const Engine& engine = StoreAccess::engine(*store_);
  EXPECT_TRUE(engine.auto_open());
  EXPECT_TRUE(engine.safety());
  EXPECT_EQ(engine.access_mode(), 0);
}

}  // namespace
}  // namespace kpr
