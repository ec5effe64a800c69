// The data store's read-only use: the probe of the data directory, and a
// read-only store that reads every table and writes nothing even where the
// disk would let it.
#include <gtest/gtest.h>

#include <functional>

#include "data/data_store.h"
#include "data/store_access.h"
#include "tests/support/data_dir.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/faulty_file_system.h"

namespace kpr {
namespace {

using testing::DataDirFixture;
using testing::ProgramExit;

class ReadOnlyStoreTest : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    AddFolders({1, 2});
    AddAccounts(false, {3});
    AddAccounts(true, {4});
  }
};

TEST_F(ReadOnlyStoreTest, DirectoryWritableIsFalseOnlyForAReadOnlyDirectory) {
  struct Case {
    const char* name;
    std::function<void(testing::FaultyFileSystem&)> make;
    bool writable;
  };
  const Case cases[] = {
      {"writable", [](testing::FaultyFileSystem&) {}, true},
      {"read-only medium", [](testing::FaultyFileSystem& f) { f.set_read_only(true); }, false},
      // A full disk is no read-only directory: the records can still change
      // in place, and a write that needs room fails as it always did.
      {"full disk", [](testing::FaultyFileSystem& f) { f.set_write_budget(0); }, true},
  };
  const testing::DirSnapshot before = testing::SnapshotDir(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultyFileSystem faulty;
    c.make(faulty);
    DataStore store(dir_.path(), &ui_, &faulty);
    EXPECT_EQ(store.DirectoryWritable(), c.writable);
    EXPECT_EQ(testing::SnapshotDir(dir_.path()), before) << "the probe leaves no file behind";
  }
}

// Set read-only on a directory the disk would let it write, the store
// itself keeps every table closed to writing.
TEST_F(ReadOnlyStoreTest, ReadsEveryTableAndWritesNothing) {
  const testing::DirSnapshot before = testing::SnapshotDir(dir_.path());
  store_->set_read_only(true);
  const struct {
    const char* table;
    std::function<void()> open;
  } opens[] = {
      {"INC5", [&] { store_->OpenIncomes(); }},
      {"EXP5", [&] { store_->OpenExpenses(); }},
      {"ACC", [&] { store_->OpenExpenseAccounts(); }},
      {"ACCI", [&] { store_->OpenIncomeAccounts(); }},
      {"FOLDER", [&] { store_->OpenFolders(); }},
      {"KPR1", [&] { store_->OpenSettings(); }},
  };
  for (const auto& o : opens) {
    o.open();
    Table* t = StoreAccess::OpenedTable(*store_, o.table);
    ASSERT_NE(t, nullptr) << o.table;
    EXPECT_FALSE(t->dbf()->writable()) << o.table;
  }
  FolderRecord folder = store_->LoadFolder();
  EXPECT_EQ(folder.FolNo, 1);
  EXPECT_EQ(store_->LoadIncomeAccount().AccNo, 4);

  folder.FolName = "Changed";
  ASSERT_TRUE(store_->StoreFolder(folder).ok());  // the record in memory only
  EXPECT_FALSE(store_->folders().Flush().ok());
  store_->CloseAll();

  const Status packed = store_->PackTable("FOLDER");
  EXPECT_FALSE(packed.ok());
  EXPECT_NE(packed.message().find(dir_.path()), std::string::npos) << packed.message();
  EXPECT_THROW(store_->RebuildIndexes(false), ProgramExit);
  EXPECT_EQ(testing::SnapshotDir(dir_.path()), before);
}

}  // namespace
}  // namespace kpr
