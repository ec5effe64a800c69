// The record numbers of a tag's key range (what a search reads instead of
// a whole table) and the reading of listed records, sparse or close
// together, across the pieces a pass reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::Exp5AccKey;
using testing::Exp5DateKey;
using testing::OpenTable;
using testing::TempDir;

// More records than one piece of a pass holds (a megabyte), some deleted.
constexpr int kRecords = 25000;

// The data directory and the EXP5 table are made once for the whole suite and shared by every test
// in it, so each test only opens the table read-only and must leave it as filled.
class KeyRangeTest : public ::testing::Test {
 protected:
  // gtest runs this before it constructs any fixture, so dir_ is already set when engine_'s
  // initializer reads it.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(testing::MakeInstalledDataDir(dir_->path()).ok());
    testing::FillExp5(dir_->path(), kRecords, 11);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Read-only keeps the shared table as it was filled; the ASSERT_NE ends only this test if the
  // open fails.
  void SetUp() override {
    OpenOptions read_only;
    read_only.read_only = true;
    t_ = OpenTable(engine_, "EXP5", read_only);
    ASSERT_NE(t_, nullptr);
  }

  // The tag's walk, kept where key(record) lies within [low, high] as
  // KeyRangeRecNos compares them.
  std::vector<uint32_t> WalkedWithin(Tag* tag, std::string (*key)(Table*), const std::string& low,
                                     const std::string& high) {
    std::vector<uint32_t> out;
    for (const uint32_t n : testing::Walk(t_, tag)) {
      // Go must land on the record, or key() would read some other record's fields.
      EXPECT_TRUE(t_->Go(n) == Table::kOnRecord);
      const std::string k = key(t_);
      // Each bound is compared with only as many leading key bytes as it has. For a key "20100615
      // 17", low "2010" compares "2010" >= "2010" and high "2010" compares "2010" <= "2010", so
      // the record is kept. An empty bound compares two empty strings, which always passes,
      // leaving that side open.
      if (k.substr(0, low.size()) >= low && k.substr(0, high.size()) <= high) out.push_back(n);
    }
    return out;
  }

  // Static, so the one directory outlives each fixture instance and every test sees the same
  // table.
  static TempDir* dir_;
  // Built from dir_ when the fixture is constructed, which happens after SetUpTestSuite.
  Engine engine_{dir_->path()};
  Table* t_ = nullptr;
};

TempDir* KeyRangeTest::dir_ = nullptr;

TEST_F(KeyRangeTest, RangesGiveTheWalksRecordsInKeyOrder) {
  const struct {
    const char* tag;
    std::string (*key)(Table*);
    std::string low, high;
  } cases[] = {
      {"EDate", Exp5DateKey, "20100101", "20100131"},
      {"EDate", Exp5DateKey, "2010", "2010"},          // a year by its first four bytes
      {"EDate", Exp5DateKey, "", "20011231"},          // open below
      {"EDate", Exp5DateKey, "20240601", ""},          // open above
      {"EDate", Exp5DateKey, "2010061517", "2010061517"},  // whole keys: a date and an account
      {"EDate", Exp5DateKey, "20300101", ""},          // past every key
      {"EDate", Exp5DateKey, "", ""},                  // every key
      {"EAcc", Exp5AccKey, "  17", "  17"},
      {"EAcc", Exp5AccKey, "  1720100101", "  1720101231"},
      {"EAcc", Exp5AccKey, "  17", "  1720030101"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " from '" + c.low + "' through '" + c.high + "'");
    Tag* tag = t_->FindTag(c.tag);
    ASSERT_NE(tag, nullptr);
    const std::vector<uint32_t> expected = WalkedWithin(tag, c.key, c.low, c.high);
    t_->SelectTag(tag);
    // got starts holding a 99 and more starts true, so the checks show that KeyRangeRecNos
    // replaces the list rather than appending, and clears the flag.
    std::vector<uint32_t> got{99};
    bool more = true;
    // SIZE_MAX as the limit means no limit can be reached.
    ASSERT_TRUE(t_->KeyRangeRecNos(c.low, c.high, SIZE_MAX, &got, &more).ok());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(more);
  }
}

TEST_F(KeyRangeTest, ALimitKeepsTheFirstAndSaysThereIsMore) {
  t_->SelectTag(t_->FindTag("EDate"));
  std::vector<uint32_t> all, cut;
  bool more = true;
  ASSERT_TRUE(t_->KeyRangeRecNos("2010", "2011", SIZE_MAX, &all, &more).ok());
  ASSERT_GT(all.size(), 100u);
  // A limit equal to the full count returns everything and reports nothing more; one fewer drops
  // the last record and sets more.
  ASSERT_TRUE(t_->KeyRangeRecNos("2010", "2011", all.size(), &cut, &more).ok());
  EXPECT_FALSE(more);
  EXPECT_EQ(cut, all);
  ASSERT_TRUE(t_->KeyRangeRecNos("2010", "2011", all.size() - 1, &cut, &more).ok());
  EXPECT_TRUE(more);
  EXPECT_EQ(cut, std::vector<uint32_t>(all.begin(), all.end() - 1));

  // A 13-byte bound is refused with InvalidArgument, and so is any range asked for with no tag
  // selected.
  EXPECT_TRUE(t_->KeyRangeRecNos("", std::string(13, '9'), 1, &cut, &more).IsInvalidArgument());
  t_->SelectTag(nullptr);
  EXPECT_TRUE(t_->KeyRangeRecNos("", "", 1, &cut, &more).IsInvalidArgument());
}

TEST_F(KeyRangeTest, ListedRecordsAreReadAsStoredCloseTogetherOrFarApart) {
  const uint32_t count = t_->RecCount();
  std::vector<std::pair<const char*, std::vector<uint32_t>>> lists;
  std::vector<uint32_t> every, sparse, runs;
  for (uint32_t n = 1; n <= count; ++n) every.push_back(n);
  // Every 997th record from 3: 3, 1000, 1997, and so on.
  for (uint32_t n = 3; n <= count; n += 997) sparse.push_back(n);
  for (const uint32_t from : {1u, 10600u, 24900u}) {  // crossing a piece's end; to the table's end
    // The run from 24900 stops at the table's end, so it holds 101 records when count is 25000.
    for (uint32_t n = from; n < from + 200 && n <= count; ++n) runs.push_back(n);
  }
  lists = {{"every record", every}, {"one in a thousand", sparse}, {"runs", runs},
           {"the last alone", {count}}, {"none", {}}};
  for (const auto& [name, recnos] : lists) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> met;
    // One buffer is reused for each record. The callback reads the record again through the dbf
    // and compares it with the bytes ReadListed handed over.
    std::string stored(t_->dbf()->record_length(), ' ');
    ASSERT_TRUE(t_->ReadListed(recnos, [&](uint32_t recno, const char* bytes) {
      met.push_back(recno);
      EXPECT_TRUE(t_->dbf()->Read(recno, stored.data()).ok());
      EXPECT_EQ(std::string(bytes, stored.size()), stored) << "record " << recno;
      // Returning true asks for the next listed record.
      return true;
    }).ok());
    EXPECT_EQ(met, recnos);
  }
  size_t seen = 0;
  // ++seen reaches 5 on the fifth call, and 5 < 5 is false, so the read stops there with OK. The
  // count of exactly 5 shows that no call came after the false.
  ASSERT_TRUE(t_->ReadListed(every, [&](uint32_t, const char*) { return ++seen < 5; }).ok());
  EXPECT_EQ(seen, 5u);
}

TEST_F(KeyRangeTest, AListOutOfOrderOrPastTheTableIsRefusedNamingTheFile) {
  const uint32_t count = t_->RecCount();
  // The bad lists are: 0, which is below record 1; one past the end; a descending pair; a repeat;
  // and valid numbers followed by one past the end. The last shows the whole list is checked
  // before any record is read.
  for (const std::vector<uint32_t>& bad : std::vector<std::vector<uint32_t>>{
           {0}, {count + 1}, {5, 4}, {7, 7}, {1, 2, count + 1}}) {
    bool called = false;
    // The assignment sets the flag and also returns true.
    const Status s = t_->ReadListed(bad, [&](uint32_t, const char*) { return called = true; });
    EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
    EXPECT_NE(s.message().find("EXP5"), std::string::npos) << s.message();
    EXPECT_FALSE(called) << "nothing is read from a list that is refused";
  }
}

}  // namespace
}  // namespace kpr
