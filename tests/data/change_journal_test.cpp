// The change journal on its own: what it refuses, what abandoning it does,
// what ends the undo, and the rollback of a batch append cut short.
#include "data/change_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "engine/coding.h"
#include "tests/data/journal_fixture.h"
#include "tests/support/table_helpers.h"
#include "tools/data_check.h"

namespace kpr {
namespace {

class ChangeJournalTest : public testing::JournalFixture {};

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

TEST_F(ChangeJournalTest, WhatEndsTheUndo) {
  struct Case {
    const char* name;
    std::function<void(DataStore&)> act;
    bool ends;
  };
  const Case cases[] = {
      {"FolderEdit", [](DataStore& s) {
         s.OpenFolders();
         ASSERT_TRUE(s.StoreFolder(s.LoadFolder()).ok());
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

// Records written in batches: remembered in record order or not, written
// in pieces front to back or not. Each piece finds its records among the
// remembered; one never remembered is refused with nothing written; the
// hashes kept from the pieces let the undo find every record as written.
TEST_F(ChangeJournalTest, BatchWritesInPiecesAreUndoneInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<uint32_t> remembered;
    std::vector<std::vector<uint32_t>> pieces;
  };
  const Case cases[] = {
      {"InOrderFrontToBack", {1, 2, 3}, {{1}, {2, 3}}},
      {"InOrderBackToFront", {1, 2, 3}, {{3}, {1, 2}}},
      {"NotInOrder", {3, 1, 2}, {{2}, {1, 3}}},
      {"OnlySomeWritten", {1, 3}, {{3}}},
  };
  const std::string dbf = Path("FOLDER.dbf");
  const std::string pristine = testing::ReadFileBytes(dbf);
  const size_t header = DecodeFixed16(pristine.data() + 8);
  const size_t length = DecodeFixed16(pristine.data() + 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_->OpenFolders();
    RecordTable folders = store_->folders();
    {
      ChangeJournal journal(*store_, "Rename");
      for (uint32_t r : c.remembered) {
        ASSERT_TRUE(folders.Go(r).OnRecord());
        ASSERT_TRUE(journal.Remember(folders).ok());
      }
      ASSERT_TRUE(journal.Seal().ok());
      const uint32_t never = c.remembered.size() == 3 ? 4 : 2;
      Status refused = journal.Write(folders, {never}, std::string(length, ' '));
      EXPECT_TRUE(refused.IsInvalidArgument()) << refused.ToString();
      EXPECT_EQ(testing::ReadFileBytes(dbf), pristine);
      for (const auto& piece : c.pieces) {
        std::string images;
        for (uint32_t r : piece) {
          std::string rec = pristine.substr(header + (r - 1) * length, length);
          rec.replace(5, 7, "Written");
          images += rec;
        }
        ASSERT_TRUE(journal.Write(folders, piece, images).ok());
      }
      ASSERT_TRUE(journal.Finish().ok());
    }
    store_->CloseAll();
    long restored = 0;
    ASSERT_TRUE(UndoJournal(*store_, &restored).ok());
    EXPECT_EQ(restored, static_cast<long>(c.remembered.size()));
    EXPECT_EQ(testing::ReadFileBytes(dbf), pristine);
  }
}

// A batch append the crash cut short: the records past the count, the
// count as it was. The rollback recounts the table only when every record
// of before the change is still in the file.
TEST_F(ChangeJournalTest, BatchAppendCutShortIsRecountedOnlyWithEveryRecordOfBefore) {
  struct Case {
    const char* name;
    // The FOLDER file as the change left it (its header and record
    // lengths given) into the file the crash left.
    std::function<void(std::string* file, size_t header, size_t length)> crash;
    const char* refusal_says;  // nullptr: recounted and rolled back
  };
  const Case cases[] = {
      {"AppendedRecordsPastTheCount", [](std::string*, size_t, size_t) {}, nullptr},
      {"ARecordOfBeforeMissing",
       [](std::string* file, size_t header, size_t length) { file->resize(header + 2 * length); },
       "some are missing"},
      {"CountBelowTheRecordsOfBefore",
       [](std::string* file, size_t, size_t) { EncodeFixed32(file->data() + 4, 2); },
       "counts fewer than the 3 records from before"},
  };
  const std::string dbf = Path("FOLDER.dbf");
  const std::string pristine = testing::ReadFileBytes(dbf);
  const size_t header = DecodeFixed16(pristine.data() + 8);
  const size_t length = DecodeFixed16(pristine.data() + 10);
  ASSERT_EQ(DecodeFixed32(pristine.data() + 4), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFileBytes(dbf, pristine);
    // The change: folder 2 renamed, four folders appended in one batch.
    store_->OpenFolders();
    RecordTable folders = store_->folders();
    {
      ChangeJournal journal(*store_, "Import");
      ASSERT_TRUE(folders.Go(2).OnRecord());
      ASSERT_TRUE(journal.Remember(folders).ok());
      ASSERT_TRUE(journal.WillAppend(folders).ok());
      ASSERT_TRUE(journal.Seal().ok());
      std::string renamed = pristine.substr(header + length, length);
      renamed.replace(5, 7, "Renamed");
      ASSERT_TRUE(journal.Write(folders, {2}, renamed).ok());
      std::string appended;
      for (int i = 0; i < 4; ++i) {
        std::string rec(length, ' ');
        rec.replace(1, 4, "  1" + std::to_string(i));
        rec.replace(5, 8, "Appended");
        appended += rec;
      }
      ASSERT_TRUE(journal.Append(folders, appended).ok());
      ASSERT_TRUE(journal.Finish().ok());
    }
    store_->CloseAll();
    // As the crash left it: the journal still writing, the count not yet
    // raised over the appended records.
    testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");
    std::string file = testing::ReadFileBytes(dbf);
    ASSERT_EQ(file.size(), header + 7 * length + 1);
    EncodeFixed32(file.data() + 4, 3);
    c.crash(&file, header, length);
    testing::WriteFileBytes(dbf, file);

    std::string what;
    Status s = RecoverUnfinishedChange(*store_, &what);
    if (c.refusal_says != nullptr) {
      EXPECT_TRUE(s.IsCorruption()) << s.ToString();
      EXPECT_NE(s.message().find(c.refusal_says), std::string::npos) << s.message();
      EXPECT_NE(s.message().find("not recounted"), std::string::npos) << s.message();
      // Nothing was changed, and the journal waits for a mended table.
      EXPECT_EQ(testing::ReadFileBytes(dbf), file);
      EXPECT_TRUE(ReadJournal(*store_).has_value());
      std::remove(Path(ChangeJournal::kFileName).c_str());
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_NE(what.find("Import"), std::string::npos) << what;
    EXPECT_FALSE(ReadJournal(*store_).has_value());
    // Every record of before as it was, the four appended ones counted
    // and deleted, and the directory passes the check.
    const std::string after = testing::ReadFileBytes(dbf);
    ASSERT_EQ(DecodeFixed32(after.data() + 4), 7u);
    EXPECT_EQ(after.substr(header, 3 * length), pristine.substr(header, 3 * length));
    for (size_t r = 3; r < 7; ++r) {
      EXPECT_EQ(after[header + r * length], '*') << "record " << r + 1;
      EXPECT_EQ(after.substr(header + r * length + 1, length - 1),
                file.substr(header + r * length + 1, length - 1)) << "record " << r + 1;
    }
    EXPECT_EQ(Names(), kBefore);
    EXPECT_EQ(CheckDataDirectory(dir_.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kpr
