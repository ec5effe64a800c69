// Many records written or appended at once (Table::WriteRecords,
// AppendRecords) on the installed EXP5 table with its tags EDate
// (DTOS(EXPDATE) + STR(ACCNO,4)) and EAcc (STR(ACCNO,4) + DTOS(EXPDATE)):
// whichever way the tags are brought up to date (a few keys moved, or the
// tag rebuilt when most moved), both walk every live record once in key
// order, and the .dbf holds exactly the records given. A write that fails
// part-way leaves the tags marked untrusted, and the next open that may
// write rebuilds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/coding.h"
#include "engine/engine.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

constexpr const char* kDir = "/data";
constexpr int kRecords = 400;

// A batch: records to replace (ascending) with their new images, and
// records to append.
struct Batch {
  std::vector<uint32_t> recnos;
  std::string images;
  std::string appended;
};

// Field positions of EXP5, read from the table's header.
struct Layout {
  size_t length = 0;
  DbfField date, acc, pay, amount;
};

// The keys of an image, worked out from its bytes alone: the expected walk
// owes nothing to the engine's key code.
std::string AccText(const Layout& l, const std::string& rec) {
  const std::string stored = rec.substr(l.acc.offset, l.acc.width);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4lld", std::atoll(stored.c_str()));
  return buf;
}
std::string DateKey(const Layout& l, const std::string& rec) {
  return rec.substr(l.date.offset, 8) + AccText(l, rec);
}
std::string AccKey(const Layout& l, const std::string& rec) {
  return AccText(l, rec) + rec.substr(l.date.offset, 8);
}

void Put(const DbfField& f, std::string* rec, const std::string& text) {
  std::string padded = text;
  if (f.type == 'N') padded.insert(0, f.width > text.size() ? f.width - text.size() : 0, ' ');
  padded.resize(f.width, ' ');
  rec->replace(f.offset, f.width, padded);
}

std::string Date(std::mt19937& rng) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", 2000 + static_cast<int>(rng() % 25),
                1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
  return buf;
}

// How a case changes the table (records: record n is records[n - 1]).
using MakeBatch = std::function<Batch(const Layout&, const std::vector<std::string>& records,
                                      std::mt19937& rng)>;

// Replaces the records for which pick(n) holds with change(record).
Batch Rewrite(const std::vector<std::string>& records, const std::function<bool(uint32_t)>& pick,
              const std::function<void(std::string*)>& change) {
  Batch b;
  for (uint32_t n = 1; n <= records.size(); ++n) {
    if (!pick(n)) continue;
    std::string rec = records[n - 1];
    change(&rec);
    b.recnos.push_back(n);
    b.images += rec;
  }
  return b;
}

Batch Append(const Layout& l, std::mt19937& rng, int n) {
  Batch b;
  for (int i = 0; i < n; ++i) {
    std::string rec(l.length, ' ');
    Put(l.date, &rec, Date(rng));
    Put(l.acc, &rec, std::to_string(1 + rng() % 40));
    Put(l.pay, &rec, "Appended " + std::to_string(i));
    Put(l.amount, &rec, "12.34");
    if (i % 5 == 4) rec[0] = '*';
    b.appended += rec;
  }
  return b;
}

const struct BatchCase {
  const char* name;
  MakeBatch make;
} kCases[] = {
    {"KeysKept",  // every third record's payee and amount; no key moves
     [](const Layout& l, const auto& records, std::mt19937&) {
       return Rewrite(records, [](uint32_t n) { return n % 3 == 0; },
                      [&](std::string* r) {
                        Put(l.pay, r, "Rewritten");
                        Put(l.amount, r, "99.99");
                      });
     }},
    {"FewKeysMoved",  // a dozen records: account, date, deleted, recalled
     [](const Layout& l, const auto& records, std::mt19937& rng) {
       int i = 0;
       return Rewrite(records, [](uint32_t n) { return n % 33 == 1; },
                      [&](std::string* r) {
                        switch (i++ % 4) {
                          case 0: Put(l.acc, r, std::to_string(1 + rng() % 40)); break;
                          case 1: Put(l.date, r, Date(rng)); break;
                          case 2: (*r)[0] = '*'; break;
                          default: (*r)[0] = (*r)[0] == '*' ? ' ' : '*'; break;
                        }
                      });
     }},
    {"MostKeysMovedRebuildsTheTags",  // over half the table: the rebuild path
     [](const Layout& l, const auto& records, std::mt19937& rng) {
       return Rewrite(records, [](uint32_t n) { return n % 10 < 7; },
                      [&](std::string* r) {
                        Put(l.date, r, Date(rng));
                        if (rng() % 9 == 0) (*r)[0] = '*';
                      });
     }},
    {"AppendedFew",
     [](const Layout& l, const auto&, std::mt19937& rng) {
       return Append(l, rng, 60);
     }},
    {"AppendedMoreThanTheTable",
     [](const Layout& l, const auto&, std::mt19937& rng) {
       return Append(l, rng, 3 * kRecords);
     }},
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchWriteTest : public ::testing::TestWithParam<BatchCase> {
 protected:
  static void SetUpTestSuite() {
    TempDir disk;
    ASSERT_TRUE(MakeInstalledDataDir(disk.path()).ok());
    FillExp5(disk.path(), kRecords, 31);
    pristine_ = new MemoryFileSystem;
    ASSERT_TRUE(pristine_->CopyFromDisk(disk.path(), kDir).ok());
  }
  static void TearDownTestSuite() {
    delete pristine_;
    pristine_ = nullptr;
  }
  void SetUp() override { memory_.CopyFrom(*pristine_); }

  std::string DbfPath() const { return JoinPath(kDir, "EXP5.dbf"); }

  // The records as the file holds them, read from its bytes; the header
  // says how many and how long.
  std::vector<std::string> RecordsOnFile() {
    const std::string bytes = memory_.ReadFileBytes(DbfPath());
    const uint32_t count = DecodeFixed32(bytes.data() + 4);
    const uint16_t header = DecodeFixed16(bytes.data() + 8), length = DecodeFixed16(bytes.data() + 10);
    std::vector<std::string> out;
    for (uint32_t n = 0; n < count; ++n) out.push_back(bytes.substr(header + size_t{n} * length, length));
    EXPECT_EQ(bytes.size(), header + size_t{count} * length + 1) << "records past the count";
    EXPECT_EQ(bytes.back(), '\x1a') << "no end-of-file mark";
    return out;
  }

  static Layout LayoutOf(Table* t) {
    Layout l;
    l.length = t->dbf()->record_length();
    l.date = t->fields()[t->FieldIndex("ExpDate")];
    l.acc = t->fields()[t->FieldIndex("AccNo")];
    l.pay = t->fields()[t->FieldIndex("PayTo")];
    l.amount = t->fields()[t->FieldIndex("Amount")];
    return l;
  }

  // Both tags walk the live records of `expected` sorted by key and record
  // number, and the file holds exactly `expected`.
  void ExpectTable(Table* t, const Layout& l, const std::vector<std::string>& expected) {
    EXPECT_EQ(RecordsOnFile(), expected);
    ASSERT_EQ(t->RecCount(), expected.size());
    for (auto [tag_name, key] : {std::pair{"EDate", &DateKey}, std::pair{"EAcc", &AccKey}}) {
      std::vector<std::pair<std::string, uint32_t>> items;
      for (uint32_t n = 1; n <= expected.size(); ++n) {
        if (expected[n - 1][0] != '*') items.emplace_back(key(l, expected[n - 1]), n);
      }
      std::sort(items.begin(), items.end());
      std::vector<uint32_t> order;
      for (const auto& item : items) order.push_back(item.second);
      Tag* tag = t->FindTag(tag_name);
      ASSERT_NE(tag, nullptr) << tag_name;
      EXPECT_EQ(Walk(t, tag), order) << tag_name;
    }
    t->SelectTag(nullptr);
  }

  // Runs the case's batch on an engine over fs; *expected receives the
  // records the table should then hold.
  Status RunBatch(FileSystem* fs, std::vector<std::string>* expected, Layout* layout) {
    Engine engine(kDir, fs);
    Table* t = nullptr;
    KPR_RETURN_IF_ERROR(engine.Open("EXP5", &t));
    *layout = LayoutOf(t);
    *expected = RecordsOnFile();
    std::mt19937 rng(7);
    const Batch b = GetParam().make(*layout, *expected, rng);
    for (size_t i = 0; i < b.recnos.size(); ++i) {
      (*expected)[b.recnos[i] - 1] = b.images.substr(i * layout->length, layout->length);
    }
    for (size_t at = 0; at < b.appended.size(); at += layout->length) {
      expected->push_back(b.appended.substr(at, layout->length));
    }
    Status s;
    if (!b.recnos.empty()) s = t->WriteRecords(b.recnos, b.images);
    if (s.ok() && !b.appended.empty()) {
      uint32_t first = 0;
      s = t->AppendRecords(b.appended, &first);
      if (s.ok()) {
        EXPECT_EQ(first, static_cast<uint32_t>(kRecords) + 1);
      }
    }
    if (s.ok()) {
      ExpectTable(t, *layout, *expected);
      s = engine.Close(t);
    } else {
      (void)engine.Close(t);  // the run's own failure is what it reports
    }
    return s;
  }

  static bool Rebuilt(const Engine& engine) {
    for (const auto& note : engine.notes()) {
      if (note.find("rebuilt") != std::string::npos) return true;
    }
    return false;
  }

  static MemoryFileSystem* pristine_;
  MemoryFileSystem memory_;
};

MemoryFileSystem* BatchWriteTest::pristine_ = nullptr;

TEST_P(BatchWriteTest, TagsWalkRightAndTheFileHoldsTheRecords) {
  std::vector<std::string> expected;
  Layout l;
  ASSERT_TRUE(RunBatch(&memory_, &expected, &l).ok());
  // Closed cleanly: the next open trusts the tags as the batch left them.
  Engine engine(kDir, &memory_);
  Table* t = OpenTable(engine, "EXP5");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(Rebuilt(engine));
  ExpectTable(t, l, expected);
}

TEST_P(BatchWriteTest, FailedWriteLeavesTagsTheNextOpenRebuilds) {
  int64_t total = 0;
  {
    FaultyFileSystem faulty(&memory_);
    std::vector<std::string> expected;
    Layout l;
    ASSERT_TRUE(RunBatch(&faulty, &expected, &l).ok());
    total = faulty.bytes_written();
  }
  std::vector<std::string> before;
  {
    memory_.CopyFrom(*pristine_);
    before = RecordsOnFile();
  }
  const std::string dbf_before = memory_.ReadFileBytes(DbfPath());
  // Budgets through the marking of the tags and the first record writes,
  // then spread over the rest.
  int touched = 0;
  for (int64_t budget : {int64_t{0}, int64_t{100}, int64_t{400}, int64_t{1000}, int64_t{3000},
                         total / 4, total / 2, total * 3 / 4, total - 1}) {
    SCOPED_TRACE("writes fail after " + std::to_string(budget) + " of " +
                 std::to_string(total) + " bytes");
    memory_.CopyFrom(*pristine_);
    FaultyFileSystem faulty(&memory_);
    faulty.set_write_budget(budget);
    std::vector<std::string> expected;
    Layout l;
    if (RunBatch(&faulty, &expected, &l).ok()) continue;  // the failure hit only the stamp
    // A failure before the table was written (marking the tags) leaves
    // them as trusted as they were.
    const bool table_written = memory_.ReadFileBytes(DbfPath()) != dbf_before;
    touched += table_written;
    GroupFile g;
    ASSERT_TRUE(GroupFile::Read(&memory_, JoinPath(kDir, "exp5.cgp"), &g).ok());
    if (table_written) {
      EXPECT_TRUE(g.open_for_writing) << "the tags are not marked untrusted";
    }

    Engine engine(kDir, &memory_);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Rebuilt(engine), g.open_for_writing);
    // Each counted record is as before or as written, but for the one the
    // failed write cut short (new bytes, then old); the tags walk the
    // records the file now holds.
    int torn = 0;
    ASSERT_GE(t->RecCount(), before.size());
    for (uint32_t n = 1; n <= t->RecCount(); ++n) {
      std::string rec(l.length, ' ');
      ASSERT_TRUE(t->dbf()->Read(n, rec.data()).ok());
      if (n <= before.size()) {
        if (rec == before[n - 1] || rec == expected[n - 1]) continue;
        ++torn;
        size_t cut = 0;
        while (rec[cut] == expected[n - 1][cut]) ++cut;
        EXPECT_EQ(rec.substr(cut), before[n - 1].substr(cut)) << "record " << n;
      } else {
        EXPECT_EQ(rec, expected[n - 1]) << "record " << n;
      }
    }
    EXPECT_LE(torn, 1);
    for (Tag* tag : {t->FindTag("EDate"), t->FindTag("EAcc")}) {
      ASSERT_NE(tag, nullptr);
      EXPECT_EQ(Walk(t, tag), SortedLive(t, tag->def.name == "EDate" ? Exp5DateKey : Exp5AccKey))
          << tag->def.name;
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(touched, 4);
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchWriteTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch that changes keys all over two tags of many pages: changed pages
// are written as the change goes (and dropped, to be read again when a
// later key needs them), not all held until the end. The tags walk right
// after it, after a clean close, and after a write that failed part-way
// (which leaves them to be rebuilt).
TEST(LargeBatchTest, KeysChangedAllOverTheTreeWalkRight) {
  constexpr uint32_t kMany = 60000;
  TempDir disk;
  ASSERT_TRUE(MakeInstalledDataDir(disk.path()).ok());
  FillExp5(disk.path(), kMany, 17);
  MemoryFileSystem pristine;
  ASSERT_TRUE(pristine.CopyFromDisk(disk.path(), kDir).ok());
  for (const int64_t budget : {int64_t{-1}, int64_t{900000}}) {
    SCOPED_TRACE(budget < 0 ? "every write done" : "writes fail part-way");
    MemoryFileSystem memory;
    memory.CopyFrom(pristine);
    FaultyFileSystem faulty(&memory);
    {
      Engine engine(kDir, &faulty);
      Table* t = OpenTable(engine, "EXP5");
      ASSERT_NE(t, nullptr);
      const size_t len = t->dbf()->record_length();
      const DbfField date = t->fields()[t->FieldIndex("ExpDate")];
      // Every ninth record moves to another date: removals and inserts in
      // every stretch of both trees, but too few for a rebuild.
      std::mt19937 rng(5);
      std::vector<uint32_t> recnos;
      std::string images, rec(len, ' ');
      for (uint32_t n = 9; n <= kMany; n += 9) {
        ASSERT_TRUE(t->dbf()->Read(n, rec.data()).ok());
        Put(date, &rec, Date(rng));
        recnos.push_back(n);
        images += rec;
      }
      faulty.set_write_budget(budget);
      const Status s = t->WriteRecords(recnos, images);
      EXPECT_EQ(s.ok(), budget < 0) << s.ToString();
      if (s.ok()) {
        for (Tag* tag : {t->FindTag("EDate"), t->FindTag("EAcc")}) {
          EXPECT_EQ(Walk(t, tag), SortedLive(t, tag->def.name == "EDate" ? Exp5DateKey : Exp5AccKey))
              << tag->def.name;
        }
      }
      (void)engine.Close(t);  // a failed one reports its own failure above
      faulty.set_write_budget(-1);
    }
    Engine engine(kDir, &memory);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    for (Tag* tag : {t->FindTag("EDate"), t->FindTag("EAcc")}) {
      EXPECT_EQ(Walk(t, tag), SortedLive(t, tag->def.name == "EDate" ? Exp5DateKey : Exp5AccKey))
          << tag->def.name;
    }
  }
}

}  // namespace
}  // namespace kpr::testing
