// Journals the program did not leave as they are: damaged outside it (a
// flipped bit, cut short, empty, no plain file), forged with checksums made
// to match, far too long, or of the version before. A damaged journal is
// set aside, its change rolled back from every part that holds, and what
// it could not put back named; a forged one writes nothing.
#include "data/change_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "data/journal_file.h"
#include "engine/coding.h"
#include "tests/data/journal_fixture.h"
#include "tests/support/table_helpers.h"
#include "tools/data_check.h"

namespace kpr {
namespace {

class DamagedJournalTest : public testing::JournalFixture {};

// A finished change whose journal was damaged is not undone from it; one
// that did not finish is rolled back from the parts whose checks hold (here
// every record: only the change's name is damaged).
TEST_F(DamagedJournalTest, ADamagedJournalIsNotUndoneButRolledBackFromItsWholeParts) {
  RenameFolders("X", /*finish=*/true);
  testing::PatchFile(Path(ChangeJournal::kFileName), 60, "\x7f");
  long restored = 0;
  EXPECT_TRUE(UndoJournal(*store_, &restored).IsCorruption());
  EXPECT_EQ(Names(), (std::vector<QString>{"X", "X", "X", "X"}));
  testing::PatchFile(Path(ChangeJournal::kFileName), 8, "U");
  std::string what;
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_NE(what.find("3 records put back"), std::string::npos) << what;
  EXPECT_NE(what.find("Every record it held was put back."), std::string::npos) << what;
  EXPECT_EQ(Names(), kBefore);
}

// A journal longer than the pieces it is read in (1 MB): its parts cross
// the pieces' ends, and a byte damaged deep inside is still caught before
// anything is written; the same journal whole is undone.
TEST_F(DamagedJournalTest, AJournalLongerThanOneReadIsCheckedAcrossItsPieces) {
  constexpr int kIncomes = 30000;
  store_->OpenIncomes();
  for (int i = 0; i < kIncomes; ++i) {
    ASSERT_TRUE(store_->incomes().AppendBlank().ok());
    const QDateTime day(QDate(2024, 1, 1).addDays(i % 700), QTime());
    ASSERT_TRUE(store_->StoreIncome({1, day, QString("Income %1").arg(i), Money::FromCents(100 + i), 1}).ok());
  }
  const std::string dbf = Path("INC5.dbf");
  store_->CloseAll();
  const std::string before = testing::ReadFileBytes(dbf);
  // Every income's description changed under a journal.
  store_->OpenIncomes();
  RecordTable incomes = store_->incomes();
  const size_t desc_at = 1 + 4 + 1 + 8;  // past the mark, IncAcc, IncImp and IncDate
  {
    ChangeJournal journal(*store_, "Rename");
    Status remembered;
    ASSERT_TRUE(incomes.ScanLive([&](const ScannedRecord& r) {
      if (remembered.ok()) remembered = journal.Remember(incomes, r);
    }).ok());
    ASSERT_TRUE(remembered.ok()) << remembered.ToString();
    ASSERT_TRUE(journal.Seal().ok());
    ASSERT_TRUE(journal.Rewrite(incomes, [&](char* record) { record[desc_at] = 'X'; }).ok());
    ASSERT_TRUE(journal.Finish().ok());
  }
  store_->CloseAll();
  const std::string changed = testing::ReadFileBytes(dbf);
  ASSERT_NE(changed, before);
  const std::string path = Path(ChangeJournal::kFileName);
  const std::string intact = testing::ReadFileBytes(path);
  ASSERT_GT(intact.size(), size_t{2} << 20);
  for (const uint64_t at : {(uint64_t{1} << 20) - 3, uint64_t{3} << 19}) {
    SCOPED_TRACE(at);
    testing::PatchFile(path, at, std::string(1, static_cast<char>(~intact[at])));
    long restored = 0;
    const Status s = UndoJournal(*store_, &restored);
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    EXPECT_NE(s.message().find("checksum"), std::string::npos) << s.message();
    EXPECT_EQ(testing::ReadFileBytes(dbf), changed);
    testing::WriteFileBytes(path, intact);
  }
  long restored = 0;
  ASSERT_TRUE(UndoJournal(*store_, &restored).ok());
  EXPECT_EQ(restored, kIncomes);
  const std::string after = testing::ReadFileBytes(dbf);
  const size_t header = DecodeFixed16(before.data() + 8);
  EXPECT_EQ(after.substr(header), before.substr(header));  // the header's date may move
}

// A journal rebuilt with its parts changed and its checksum made to match,
// as someone forging it would: the state "writing", no trailer.
struct ForgedTable {
  std::string name;
  uint32_t record_length;
  uint32_t count_before;
  std::vector<uint32_t> recnos;
  std::string images;
};

std::string ForgeJournal(const std::string& real,
                         const std::function<void(std::vector<ForgedTable>&, uint64_t* images)>& change,
                         bool version2 = false) {
  size_t at = journal::kHeaderSize;
  auto u32 = [&] {
    const uint32_t v = DecodeFixed32(real.data() + at);
    at += 4;
    return v;
  };
  const uint32_t name_length = u32();
  const std::string name = real.substr(at, name_length);
  at += name_length + journal::kCheckSize;
  std::vector<ForgedTable> tables(DecodeFixed32(real.data() + 12));
  uint64_t images = 0;
  for (ForgedTable& t : tables) {
    const uint32_t n = u32();
    t.name = real.substr(at, n);
    at += n;
    t.record_length = u32();
    t.count_before = u32();
    const uint32_t k = u32();
    at += journal::kCheckSize;
    for (uint32_t i = 0; i < k; ++i) {
      t.recnos.push_back(u32());
      t.images += real.substr(at, t.record_length);
      at += t.record_length + journal::kCheckSize;
    }
    images += k;
  }
  change(tables, &images);
  std::string body;
  size_t part = 0;
  auto put32 = [&](uint32_t v) {
    char b[4];
    EncodeFixed32(b, v);
    body.append(b, 4);
  };
  // Each part's check, made to match as the forger would.
  auto check = [&] {
    if (version2) return;
    char b[8];
    EncodeFixed64(b, journal::Hash(body.data() + part, body.size() - part));
    body.append(b, 8);
    part = body.size();
  };
  put32(static_cast<uint32_t>(name.size()));
  body += name;
  check();
  for (const ForgedTable& t : tables) {
    put32(static_cast<uint32_t>(t.name.size()));
    body += t.name;
    put32(t.record_length);
    put32(t.count_before);
    put32(static_cast<uint32_t>(t.recnos.size()));
    check();
    for (size_t i = 0; i < t.recnos.size(); ++i) {
      put32(t.recnos[i]);
      body += t.images.substr(i * t.record_length, t.record_length);
      check();
    }
  }
  std::string out = real.substr(0, journal::kHeaderSize);
  if (version2) out.replace(0, 8, journal::kMagicV2, 8);
  out[8] = 'U';
  EncodeFixed32(out.data() + 12, static_cast<uint32_t>(tables.size()));
  EncodeFixed64(out.data() + 16, images);
  EncodeFixed64(out.data() + 24, body.size());
  EncodeFixed64(out.data() + 32, journal::Hash(body));
  return out + body;
}

// A journal names only the directory's own tables by their plain names,
// records inside them, counts that agree with what it holds: anything
// else is a damaged journal, and no table is written.
TEST_F(DamagedJournalTest, AForgedJournalWritesNothing) {
  testing::TempDir outside;
  struct Case {
    const char* name;
    std::function<void(std::vector<ForgedTable>&, uint64_t*)> change;
    const char* said;
    bool rolled_back = false;  // its parts hold together: rolled back from them
  };
  const std::string victim = outside.File("FOLDER.dbf");
  const Case cases[] = {
      {"a path outside", [&](auto& t, uint64_t*) { t[0].name = outside.path() + "/FOLDER"; },
       "not a table of the data directory"},
      {"a relative path", [](auto& t, uint64_t*) { t[0].name = "../FOLDER"; },
       "not a table of the data directory"},
      {"another file of the directory", [](auto& t, uint64_t*) { t[0].name = "KPRSWAP"; },
       "not a table of the data directory"},
      {"a count of none before", [](auto& t, uint64_t*) { t[0].count_before = 0; },
       "record 1 lies outside the 0 records"},
      {"a record past the count", [](auto& t, uint64_t*) { t[0].recnos[2] = 4; },
       "record 4 lies outside the 3 records"},
      {"a record twice", [](auto& t, uint64_t*) { t[0].recnos[2] = 1; }, "record 1 is in it twice"},
      {"an image count that disagrees", [](auto&, uint64_t* images) { *images = 2; },
       "holds 3 records where its header counts 2", true},
      {"a table twice", [](auto& t, uint64_t*) { t.push_back(t[0]); }, "names FOLDER twice"},
  };
  testing::TempDir pristine;
  testing::CopyDirFiles(dir_.path(), pristine.path());
  testing::CopyDirFiles(dir_.path(), outside.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CopyDirFiles(pristine.path(), dir_.path());
    RenameFolders("X", /*finish=*/true);
    const std::string jnl = Path(ChangeJournal::kFileName);
    testing::WriteFileBytes(jnl, ForgeJournal(testing::ReadFileBytes(jnl), c.change));
    const std::string folder = testing::ReadFileBytes(Path("FOLDER.dbf"));
    const std::string outside_before = testing::ReadFileBytes(victim);
    EXPECT_TRUE(VerifyJournal(*store_).IsCorruption());
    std::string what;
    ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
    EXPECT_NE(what.find("is damaged"), std::string::npos) << what;
    EXPECT_NE(what.find(c.said), std::string::npos) << what;
    EXPECT_NE(what.find("set aside as KPRUNDO.JNL.damaged-1"), std::string::npos) << what;
    if (c.rolled_back) {
      EXPECT_NE(what.find("3 records put back"), std::string::npos) << what;
      EXPECT_EQ(Names(), kBefore);
    } else {
      EXPECT_EQ(testing::ReadFileBytes(Path("FOLDER.dbf")), folder);
    }
    EXPECT_EQ(testing::ReadFileBytes(victim), outside_before);
    EXPECT_FALSE(FileSystem::Default()->Exists(jnl));
    std::remove((jnl + ".damaged-1").c_str());
  }
}

// A journal of the version before, whose parts carry no checks, is still
// rolled back.
TEST_F(DamagedJournalTest, AnUnfinishedJournalOfTheVersionBeforeIsRolledBack) {
  RenameFolders("X", /*finish=*/true);
  const std::string jnl = Path(ChangeJournal::kFileName);
  testing::WriteFileBytes(jnl, ForgeJournal(testing::ReadFileBytes(jnl), [](auto&, uint64_t*) {}, true));
  ASSERT_TRUE(VerifyJournal(*store_).ok());
  std::string what;
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_NE(what.find("was rolled back (3 records put back)"), std::string::npos) << what;
  EXPECT_EQ(Names(), kBefore);
}

// A journal longer than the tables could need (a sparse file of many
// gigabytes) is refused before anything is read into memory for it.
TEST_F(DamagedJournalTest, AHugeJournalIsRefusedWithoutReadingIt) {
  RenameFolders("X", /*finish=*/true);
  const std::string jnl = Path(ChangeJournal::kFileName);
  testing::PatchFile(jnl, 8, "U");
  const uint64_t huge = uint64_t{30} << 30;
  testing::TruncateFile(jnl, huge);
  std::string length(8, '\0');
  EncodeFixed64(length.data(), huge - journal::kHeaderSize);
  testing::PatchFile(jnl, 24, length);
  EXPECT_FALSE(ReadJournal(*store_).has_value());
  EXPECT_TRUE(VerifyJournal(*store_).IsCorruption());
  std::string what;
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_NE(what.find("more than a change of these tables can write"), std::string::npos) << what;
  EXPECT_NE(what.find("cannot be read from it"), std::string::npos) << what;
  // Its name's length forged instead: the header is read, not the body.
  ASSERT_EQ(std::rename((jnl + ".damaged-1").c_str(), jnl.c_str()), 0);
  testing::TruncateFile(jnl, 1000);
  EncodeFixed64(length.data(), 1000 - journal::kHeaderSize);
  testing::PatchFile(jnl, 24, length);
  testing::PatchFile(jnl, journal::kHeaderSize, std::string("\xff\xff\xff\x7f", 4));
  EXPECT_FALSE(ReadJournal(*store_).has_value());
  ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
  EXPECT_NE(what.find("set aside as KPRUNDO.JNL.damaged-1"), std::string::npos) << what;
  EXPECT_NE(what.find("its name is damaged"), std::string::npos) << what;
}

// A journal sound in itself whose table has since lost records is no
// damage of the journal: the rollback is refused, naming the table, and
// nothing is written or set aside.
TEST_F(DamagedJournalTest, ATableShorterThanItsJournalIsRefused) {
  RenameFolders("X", /*finish=*/true);
  const std::string jnl = Path(ChangeJournal::kFileName);
  testing::WriteFileBytes(jnl, ForgeJournal(testing::ReadFileBytes(jnl), [](auto& t, uint64_t*) {
                            t[0].count_before = 99;
                          }));
  const std::string folder = testing::ReadFileBytes(Path("FOLDER.dbf"));
  std::string what;
  const Status s = RecoverUnfinishedChange(*store_, &what);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  EXPECT_NE(s.message().find("fewer than the 99"), std::string::npos) << s.message();
  EXPECT_EQ(testing::ReadFileBytes(Path("FOLDER.dbf")), folder);
  EXPECT_TRUE(FileSystem::Default()->Exists(jnl));
}

// Where the k-th image of the journal RenameFolders writes starts (its
// record number): the header, the name "Rename" and FOLDER's part, each
// part with its check; then per image a record number, a 35-byte FOLDER
// record and a check.
uint64_t Image(int k) { return journal::kHeaderSize + (4 + 6 + 8) + (4 + 6 + 12 + 8) + k * (4 + 35 + 8); }

// A damaged journal is no dead end: it is set aside, nothing is written
// from it, and the records its change left half-changed are named. An
// empty journal, a directory or a named pipe in its place are set aside
// too. Then the books open.

TEST_F(DamagedJournalTest, ADamagedJournalIsSetAsideNamingWhatToCheck) {
  struct Case {
    const char* name;
    std::function<void(const std::string& jnl)> damage;
    const char* said;
    std::vector<QString> names;  // the live folders afterwards
  };
  const std::vector<QString> changed = {"X", "X", "X", "X"};
  const Case cases[] = {
      // The other records go back; the one whose copy is damaged is named.
      {"a flipped bit in a record's image",
       [](const std::string& jnl) { testing::PatchFile(jnl, Image(1) + 9, "\x7f"); },
       "FOLDER.dbf: the journal's copy of record 2 is damaged, so it was not put back",
       {"Folder 1", "X", "Folder 3"}},
      {"a flipped bit in a record number",
       [](const std::string& jnl) { testing::PatchFile(jnl, Image(2), "\x07"); },
       "the journal's copy of record 7 is damaged", {"Folder 1", "Folder 2", "X"}},
      {"a flipped bit in the table's part",
       [](const std::string& jnl) { testing::PatchFile(jnl, Image(0) - 10, "\x7f"); },
       "nothing was written from it", changed},
      {"cut inside the last image",
       [](const std::string& jnl) { testing::TruncateFile(jnl, Image(2) + 20); },
       "breaks off after its part for FOLDER.dbf", {"Folder 1", "Folder 2", "X"}},
      {"empty", [](const std::string& jnl) { testing::TruncateFile(jnl, 0); },
       "cannot be read from it", changed},
      {"a directory",
       [](const std::string& jnl) {
         std::remove(jnl.c_str());
         ::mkdir(jnl.c_str(), 0755);
       },
       "not a plain file", changed},
      {"a named pipe",
       [](const std::string& jnl) {
         std::remove(jnl.c_str());
         ::mkfifo(jnl.c_str(), 0644);
       },
       "not a plain file", changed},
  };
  testing::TempDir pristine;
  testing::CopyDirFiles(dir_.path(), pristine.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CopyDirFiles(pristine.path(), dir_.path());
    RenameFolders("X", /*finish=*/true);
    const std::string jnl = Path(ChangeJournal::kFileName);
    // As a crash leaves it: the change did not finish.
    testing::PatchFile(jnl, 8, "U");
    c.damage(jnl);
    EXPECT_FALSE(VerifyJournal(*store_).ok());
    std::string what;
    ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
    EXPECT_NE(what.find(c.said), std::string::npos) << what;
    EXPECT_NE(what.find("set aside as KPRUNDO.JNL.damaged-1"), std::string::npos) << what;
    EXPECT_EQ(FileSystem::Default()->Kind(jnl), FileSystem::EntryKind::kNone);
    EXPECT_NE(FileSystem::Default()->Kind(jnl + ".damaged-1"), FileSystem::EntryKind::kNone);
    // Only what it could vouch for was written, and nothing is left to
    // recover.
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(CheckDataDirectory(dir_.path()), std::vector<std::string>{});
    ASSERT_TRUE(RecoverUnfinishedChange(*store_, &what).ok());
    EXPECT_EQ(what, "");
    EXPECT_TRUE(VerifyJournal(*store_).ok());
    std::system(("rm -rf " + testing::Quote(jnl + ".damaged-1")).c_str());
  }
}

}  // namespace
}  // namespace kpr
