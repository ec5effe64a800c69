// The change journal on its own: what it refuses, what abandoning it does,
// what ends the undo, and a journal damaged outside the program.
#include "data/change_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "tests/support/data_dir.h"
#include "tests/support/table_helpers.h"

namespace kpr {
namespace {

using testing::DataDirFixture;

class ChangeJournalTest : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    AddFolders({1, 2, 3});
  }
  // Renames every folder to `name` under a journal; finished or not.
  void RenameFolders(const QString& name, bool finish) {
    store_->OpenFolders();
    RecordTable folders = store_->folders();
    folders.UseOrder(Order::kRecordNumber);
    auto journal = std::make_unique<ChangeJournal>(*store_, "Rename");
    for (Position p = folders.Top(); p != Position::kEndOfFile; p = folders.Skip(1)) {
      ASSERT_TRUE(journal->Remember(folders).ok());
    }
    ASSERT_TRUE(journal->WillAppend(folders).ok());
    ASSERT_TRUE(journal->Seal().ok());
    for (Position p = folders.Top(); p != Position::kEndOfFile; p = folders.Skip(1)) {
      store_->LoadFolder();
      store_->Folder.FolName = name;
      ASSERT_TRUE(store_->StoreFolder().ok());
    }
    ASSERT_TRUE(folders.AppendBlank().ok());
    store_->Folder = {9, name};
    ASSERT_TRUE(store_->StoreFolder().ok());
    if (finish) {
      ASSERT_TRUE(journal->Finish().ok());
    }
    journal.reset();
    store_->CloseAll();
  }
  std::vector<QString> Names() {
    std::vector<QString> out;
    store_->OpenFolders();
    store_->folders().ForEachLive([&] {
      store_->LoadFolder();
      out.push_back(store_->Folder.FolName.trimmed());
      return true;
    });
    store_->CloseAll();
    return out;
  }
  const std::vector<QString> kBefore = {"Folder 1", "Folder 2", "Folder 3"};
};

TEST_F(ChangeJournalTest, AbandonedBeforeFinishRollsBackAtOnce) {
  RenameFolders("X", /*finish=*/false);
  EXPECT_EQ(Names(), kBefore);
  EXPECT_FALSE(ReadJournal(*store_).has_value());
}

TEST_F(ChangeJournalTest, FinishedChangeIsUndoneAndItsAppendedRecordsDeleted) {
  RenameFolders("X", /*finish=*/true);
  EXPECT_EQ(Names(), (std::vector<QString>{"X", "X", "X", "X"}));
  const auto j = ReadJournal(*store_);
  ASSERT_TRUE(j.has_value());
  EXPECT_TRUE(j->finished);
  EXPECT_EQ(j->records, 3);
  EXPECT_EQ(j->appended, 1);
  long restored = 0;
  ASSERT_TRUE(UndoJournal(*store_, &restored).ok());
  EXPECT_EQ(restored, 4);
  EXPECT_EQ(Names(), kBefore);
  EXPECT_TRUE(UndoJournal(*store_, &restored).IsNotFound());
}

TEST_F(ChangeJournalTest, AnUnfinishedJournalKeepsOthersOutUntilRecovered) {
  RenameFolders("X", /*finish=*/true);
  // As a crash leaves it: the state byte back to "writing".
  testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");
  store_->OpenFolders();
  {
    ChangeJournal second(*store_, "Second");
    Status s = second.Seal();
    EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
  }
  store_->CloseAll();
  EndUndo(*store_);  // a hand edit does not retire a journal awaiting rollback
  std::string what;
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_NE(what.find("Rename"), std::string::npos) << what;
  EXPECT_EQ(Names(), kBefore);
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_EQ(what, "");
}

TEST_F(ChangeJournalTest, ADamagedJournalIsNeitherUndoneNorRolledBack) {
  RenameFolders("X", /*finish=*/true);
  testing::PatchFile(Path(ChangeJournal::kFileName), 60, "\x7f");
  long restored = 0;
  EXPECT_TRUE(UndoJournal(*store_, &restored).IsCorruption());
  testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");
  std::string what;
  EXPECT_TRUE(RecoverUnfinishedChange(*store_, &what).IsCorruption());
  EXPECT_EQ(Names(), (std::vector<QString>{"X", "X", "X", "X"}));
}

TEST_F(ChangeJournalTest, WhatEndsTheUndo) {
  struct Case {
    const char* name;
    std::function<void(DataStore&)> act;
    bool ends;
  };
  const Case cases[] = {
      {"FolderEdit", [](DataStore& s) {
         s.OpenFolders();
         s.LoadFolder();
         ASSERT_TRUE(s.StoreFolder().ok());
         s.CloseAll();
       }, false},
      {"IncomeSaved", [](DataStore& s) {
         s.OpenIncomes();
         ASSERT_TRUE(s.incomes().AppendBlank().ok());
         s.CloseAll();
       }, true},
      {"PackRemovingNothing", [](DataStore& s) { ASSERT_TRUE(s.PackTable("FOLDER").ok()); }, false},
      {"PackRemovingRecords", [](DataStore& s) {
         s.OpenFolders();
         ASSERT_TRUE(s.folders().Delete().ok());
         s.CloseAll();
         ASSERT_TRUE(s.PackTable("FOLDER").ok());
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenameFolders(c.name, /*finish=*/true);
    c.act(*store_);
    const auto j = ReadJournal(*store_);
    EXPECT_EQ(!j.has_value(), c.ends);
  }
}

TEST_F(ChangeJournalTest, ALinkPlantedAsTheTemporaryFileIsNeverWrittenThrough) {
  testing::TempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  testing::WriteFileBytes(victim, "keep");
  ASSERT_EQ(::symlink(victim.c_str(), Path("KPRUNDO.TMP").c_str()), 0);
  RenameFolders("X", /*finish=*/true);
  EXPECT_EQ(testing::ReadFileBytes(victim), "keep");
  EXPECT_TRUE(ReadJournal(*store_).has_value());
}

}  // namespace
}  // namespace kpr
