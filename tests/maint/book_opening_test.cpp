// Opening the books after each thing a crash, another program or the
// medium can leave: what OpenBooks says it did, where it stopped, and what
// is on disk afterwards.
#include "maint/book_opening.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "maint/file_swap.h"
#include "tests/data/journal_fixture.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/table_helpers.h"
#include "tools/data_check.h"

namespace kpr {
namespace {

class BookOpeningTest;

struct Case {
  const char* name;
  std::function<void(BookOpeningTest&)> leave;  // what is left in the directory
  BookUse use = BookUse::kRead;
  bool read_only_dir = false;
  bool locked_elsewhere = false;
  BookStep failed = BookStep::kNone;
  // Said in the failure or in what was done ("": nothing said at all).
  const char* says = "";
  // The directory exactly as it was left; else mended: the check agrees.
  bool untouched = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BookOpeningTest : public testing::JournalFixture, public ::testing::WithParamInterface<Case> {
 public:
  // A finished rename of the folders whose journal then reads as cut short.
  void UnfinishedChange() {
    RenameFolders("Renamed", /*finish=*/true);
    testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");
  }
  // A restore that stopped before its rename: FOLDER.dbf as it was before
  // a fourth folder, waiting under its fresh name.
  void UnfinishedReplacement() {
    testing::WriteFileBytes(Path("FOLDER.dbf.kprnew"), testing::ReadFileBytes(Path("FOLDER.dbf")));
    AddFolders({4});
    testing::WriteFileBytes(Path(kReplaceListName), "FOLDER.dbf.kprnew/FOLDER.dbf\n");
  }
  void Remove(const char* name) { ASSERT_EQ(std::remove(Path(name).c_str()), 0); }
  void TouchLater(const char* name) { testing::TouchLater(Path(name)); }
};

TEST_P(BookOpeningTest, SaysWhatItDidAndLeavesTheBooksWhole) {
  const Case& c = GetParam();
  c.leave(*this);
  const testing::DirSnapshot before = testing::SnapshotDir(dir_.path());
  testing::FaultyFileSystem fs;
  if (c.read_only_dir) fs.set_read_only_dir(dir_.path());
  std::unique_ptr<FileLock> held;
  if (c.locked_elsewhere) {
    ASSERT_TRUE(FileSystem::Default()->LockDirectory(dir_.path(), &held).ok());
  }

  DataStore store(dir_.path(), &ui_, &fs);
  store.SetExitHandler([](const std::string& m) { throw testing::ProgramExit{m}; });
  BookOpening how;
  how.use = c.use;
  how.command = "pack";
  how.refuse_unmended_read_only = true;
  OpenedBooks opened;
  const Status s = OpenBooks(store, how, &opened);

  EXPECT_EQ(opened.failed, c.failed) << s.message();
  EXPECT_EQ(s.ok(), c.failed == BookStep::kNone) << s.message();
  EXPECT_EQ(opened.read_only, c.read_only_dir || c.use == BookUse::kInspect);
  EXPECT_EQ(store.read_only(), opened.read_only);
  std::string said = s.message() + "|" + opened.replaced + "|" + opened.rolled_back;
  for (const std::string& r : opened.reindexed) said += "|" + r;
  if (*c.says == '\0') {
    EXPECT_EQ(said, "||") << said;
  } else {
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  if (c.failed != BookStep::kNone) {
    EXPECT_NE(s.message().find(dir_.path()), std::string::npos) << s.message();
  }
  EXPECT_TRUE(ui_.shown().empty());

  if (c.untouched) {
    EXPECT_EQ(testing::SnapshotDir(dir_.path()), before);
    return;
  }
  EXPECT_EQ(CheckDataDirectory(dir_.path()), std::vector<std::string>{});
  EXPECT_FALSE(FileSystem::Default()->Exists(Path(kReplaceListName)));
  std::string pending;
  EXPECT_TRUE(PendingRecovery(*store_, &pending).ok());
  EXPECT_EQ(pending, "");
  EXPECT_EQ(Names(), kBefore);  // the unfinished rename undone, the replaced table in
  // The lock is the store's for the rest of its life.
  std::unique_ptr<FileLock> second;
  EXPECT_TRUE(FileSystem::Default()->LockDirectory(dir_.path(), &second).IsBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Left, BookOpeningTest,
    ::testing::Values(
        Case{"Nothing", [](BookOpeningTest&) {}},
        Case{"UnfinishedReplacement", [](BookOpeningTest& t) { t.UnfinishedReplacement(); },
             BookUse::kRead, false, false, BookStep::kNone,
             "a restore or upgrade that did not finish was completed"},
        Case{"UnfinishedBulkChange", [](BookOpeningTest& t) { t.UnfinishedChange(); },
             BookUse::kRead, false, false, BookStep::kNone,
             "The Rename that did not finish was rolled back"},
        Case{"MissingIndexFile", [](BookOpeningTest& t) { t.Remove("EDate.ntx"); },
             BookUse::kWrite, false, false, BookStep::kNone, "EXP5.dbf: index files re-created"},
        Case{"StaleTag", [](BookOpeningTest& t) { t.TouchLater("FOLDER.dbf"); }, BookUse::kWrite,
             false, false, BookStep::kNone, "index tags rebuilt because they were out of step"},
        // Read-only: what would need writing is found, never done.
        Case{"ReadOnlyClean", [](BookOpeningTest&) {}, BookUse::kRead, true, false,
             BookStep::kNone, "", true},
        Case{"ReadOnlyMissingIndexFile", [](BookOpeningTest& t) { t.Remove("EDate.ntx"); },
             BookUse::kRead, true, false, BookStep::kRepairNeeded,
             "is read-only and EDate.ntx is missing", true},
        Case{"ReadOnlyUnfinishedReplacement",
             [](BookOpeningTest& t) { t.UnfinishedReplacement(); }, BookUse::kRead, true, false,
             BookStep::kRepairNeeded, "is read-only and KPRSWAP.LST holds a restore", true},
        Case{"ReadOnlyUnfinishedBulkChange", [](BookOpeningTest& t) { t.UnfinishedChange(); },
             BookUse::kRead, true, false, BookStep::kRepairNeeded,
             "KPRUNDO.JNL holds the rename that did not finish", true},
        Case{"ReadOnlyForAWriter", [](BookOpeningTest& t) { t.Remove("EDate.ntx"); },
             BookUse::kWrite, true, false, BookStep::kReadOnly,
             "pack would change it, so nothing was done", true},
        // The lock is taken before anything is written.
        Case{"LockHeldByAnother",
             [](BookOpeningTest& t) {
               t.Remove("EDate.ntx");
               t.UnfinishedReplacement();
             },
             BookUse::kRead, false, true, BookStep::kLock, "in use by another program", true},
        // Inspecting needs no lock and mends nothing.
        Case{"InspectedWhileLockedElsewhere",
             [](BookOpeningTest& t) {
               t.Remove("EDate.ntx");
               t.UnfinishedChange();
               t.UnfinishedReplacement();
             },
             BookUse::kInspect, false, true, BookStep::kNone, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An untrustworthy replacement list keeps every start out, unless the
// caller asks for it to be set aside; either way nothing is renamed.
using ReplaceListTest = testing::JournalFixture;

TEST_F(ReplaceListTest, DamagedOneIsSetAsideOnlyWhenAsked) {
  const std::string fresh = testing::ReadFileBytes(Path("INC5.dbf"));
  testing::WriteFileBytes(Path("INC5.dbf.kprnew"), fresh);
  testing::WriteFileBytes(Path(kReplaceListName), "KPR1.dbf/INC5.dbf\n");
  for (const bool set_aside : {false, true}) {
    SCOPED_TRACE(set_aside);
    DataStore store(dir_.path(), &ui_);
    BookOpening how;
    how.use = BookUse::kWrite;
    how.set_aside_damaged_list = set_aside;
    OpenedBooks opened;
    const Status s = OpenBooks(store, how, &opened);
    EXPECT_EQ(s.ok(), set_aside) << s.message();
    EXPECT_EQ(opened.failed, set_aside ? BookStep::kNone : BookStep::kReplacement);
    EXPECT_EQ(FileSystem::Default()->Exists(Path(kReplaceListName)), !set_aside);
    if (set_aside) {
      EXPECT_NE(opened.replaced.find("set aside as KPRSWAP.LST.damaged-1"), std::string::npos)
          << opened.replaced;
    }
    EXPECT_TRUE(FileSystem::Default()->Exists(Path("INC5.dbf.kprnew")));
  }
}

}  // namespace
}  // namespace kpr
