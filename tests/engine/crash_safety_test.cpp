// A write that fails part way (a full disk) at any byte of Pack, Zap or
// AppendBlank loses nothing: reopened without faults, the table is the old
// one or the new one, whole, and its tags walk right. The runs go on a file
// system in memory: what is tested is the bytes each run leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

using Records = std::vector<std::string>;  // raw records, deletion mark included

struct Scenario {
  const char* name;
  std::function<Status(Table*)> run;
  std::function<Records(const Records& before)> after;  // the table when it succeeds
};

Records LiveOnly(const Records& before) {
  Records out;
  for (const auto& r : before) {
    if (r[0] != '*') out.push_back(r);
  }
  return out;
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pristine_ = new TempDir;
    ASSERT_TRUE(MakeInstalledDataDir(pristine_->path()).ok());
    FillExp5(pristine_->path(), 15, 3);  // records 7 and 14 deleted
    // Only EXP5 and its index and group files are needed: less to copy.
    for (const auto& e : std::filesystem::directory_iterator(pristine_->path())) {
      const std::string name = e.path().filename().string();
      if (name != "EXP5.dbf" && name != "exp5.cgp" && name != "EDate.ntx" && name != "EAcc.ntx") {
        std::filesystem::remove(e.path());
      }
    }
    pristine_memory_ = new MemoryFileSystem;
    ASSERT_TRUE(pristine_memory_->CopyFromDisk(pristine_->path(), kDir).ok());
  }
  static void TearDownTestSuite() {
    delete pristine_memory_;
    delete pristine_;
    pristine_memory_ = nullptr;
    pristine_ = nullptr;
  }
  void SetUp() override {
    Restore();
    before_ = Contents(kDir);
  }

  void Restore() { memory_.CopyFrom(*pristine_memory_); }

  // The records of EXP5 in dir as the engine reads them.
  Records Contents(const std::string& dir) {
    Engine engine(dir, &memory_);
    Table* t = OpenTable(engine, "EXP5");
    Records out;
    if (t == nullptr) return out;  // the failure is the test's already
    for (uint32_t n = 1; n <= t->RecCount(); ++n) {
      if (t->Go(n) != Table::kOnRecord) ADD_FAILURE() << "record " << n;
      out.push_back(t->image());
    }
    return out;
  }

  // Runs the scenario on a fresh copy with the given write budget (negative:
  // none), then goes on using the table as a program that ignored the error
  // would. Returns the bytes written.
  int64_t RunWithBudget(const Scenario& sc, int64_t budget) {
    Restore();
    FaultyFileSystem faulty(&memory_);
    int64_t start = 0;
    {
      Engine engine(kDir, &faulty);
      Table* t = OpenTable(engine, "EXP5");
      if (t == nullptr) return 0;  // the failure is the test's already
      EXPECT_TRUE(engine.notes().empty()) << engine.notes().front();
      start = faulty.bytes_written();
      faulty.set_write_budget(budget);
      Status s = sc.run(t);
      if (budget < 0) {
        EXPECT_TRUE(s.ok()) << s.ToString();
      }
      for (const auto& tag : t->tags()) {
        t->SelectTag(tag.get());
        int steps = 0;
        for (Positioned r = t->Top(); r == Table::kOnRecord && steps < 40; r = t->Skip(1)) {
          ++steps;
        }
        // Reading under the budget: whatever fails is only reported.
        (void)t->Seek("2010");
        (void)t->Bottom();
      }
      t->SelectTag(nullptr);
      (void)t->Go(1);
    }  // closed here, with the budget still in force
    return faulty.bytes_written() - start;
  }

  // Reopened without faults: the old table or the new one, whole, with
  // tags that walk right. And the header never counts a record the file
  // does not hold whole (an append writes the record before the count).
  void ExpectOldOrNew(const Scenario& sc, const std::string& when) {
    SCOPED_TRACE(std::string(sc.name) + ", " + when);
    const std::string bytes = memory_.ReadFileBytes(JoinPath(kDir, "EXP5.dbf"));
    ASSERT_GE(bytes.size(), 12u);
    auto u = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    const uint32_t count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
    const uint32_t header_length = u(8) | u(9) << 8, record_length = u(10) | u(11) << 8;
    EXPECT_LE(count, (bytes.size() - header_length) / record_length);
    const Records now = Contents(kDir);
    const Records after = sc.after(before_);
    EXPECT_TRUE(now == before_ || now == after)
        << now.size() << " records; before " << before_.size() << ", after " << after.size();
    Engine engine(kDir, &memory_);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    ExpectExp5TagsRight(t);
  }

  void RunEveryBudget(const Scenario& sc) {
    const int64_t total = RunWithBudget(sc, -1);
    ASSERT_GT(total, 0);
    ExpectOldOrNew(sc, "no fault");
    for (int64_t budget = 0; budget <= total; ++budget) {
      RunWithBudget(sc, budget);
      ExpectOldOrNew(sc, "writes fail after " + std::to_string(budget) + " of " +
                             std::to_string(total) + " bytes");
      if (HasFailure()) return;
    }
  }

  static constexpr const char* kDir = "/data";
  static TempDir* pristine_;
  static MemoryFileSystem* pristine_memory_;
  MemoryFileSystem memory_;
  Records before_;
};

TempDir* CrashSafetyTest::pristine_ = nullptr;
MemoryFileSystem* CrashSafetyTest::pristine_memory_ = nullptr;

// Pack and append write the most bytes: their runs at every byte take
// seconds, so their suite is labelled slow by its name.
class CrashSafetySlowTest : public CrashSafetyTest {};

TEST_F(CrashSafetySlowTest, PackInterruptedAtAnyByteLosesNothing) {
  RunEveryBudget({"pack", [](Table* t) { return t->Pack(); }, LiveOnly});
}

TEST_F(CrashSafetyTest, ZapInterruptedAtAnyByteLeavesTheOldTableOrAnEmptyOne) {
  RunEveryBudget(
      {"zap", [](Table* t) { return t->Zap(); }, [](const Records&) { return Records{}; }});
}

TEST_F(CrashSafetySlowTest, AppendInterruptedAtAnyByteLosesNothingAndNeverCountsAHalfRecord) {
  RunEveryBudget({"append", [](Table* t) { return t->AppendBlank(); },
                  [](const Records& before) {
                    Records after = before;
                    after.push_back(std::string(before.front().size(), ' '));
                    return after;
                  }});
}

// A new record reaches the file whole when it is committed: a crash between
// AppendBlank and the store of its fields leaves no blank record behind.
TEST_F(CrashSafetyTest, AppendedRecordReachesTheFileOnlyWhenCommitted) {
  const std::string path = JoinPath(kDir, "EXP5.dbf");
  const std::string before = memory_.ReadFileBytes(path);
  Engine engine(kDir, &memory_);
  Table* t = OpenTable(engine, "EXP5");
  ASSERT_NE(t, nullptr);
  int payee = -1;
  for (size_t i = 0; i < t->fields().size(); ++i) {
    if (t->fields()[i].name == "PAYTO") payee = static_cast<int>(i);
  }
  ASSERT_GE(payee, 0);
  ASSERT_TRUE(t->AppendBlank().ok());
  EXPECT_EQ(t->RecCount(), before_.size() + 1);
  EXPECT_EQ(t->RecNo(), before_.size() + 1);
  ASSERT_TRUE(t->SetText(payee, "Hardware store").ok());
  EXPECT_EQ(memory_.ReadFileBytes(path), before);
  ASSERT_TRUE(t->Flush().ok());
  const std::string image = t->image();
  ASSERT_TRUE(engine.CloseAll().ok());
  const Records now = Contents(kDir);
  ASSERT_EQ(now.size(), before_.size() + 1);
  EXPECT_EQ(now.back(), image);
  EXPECT_NE(now.back().find("Hardware store"), std::string::npos);
}

// Record 256 changes two bytes of the count. Wherever the writes stop, the
// table reads as its 255 records or as 256; never as fewer.
TEST(CountCrashSafetyTest, AppendThatCarriesTheCountIntoItsNextByteLosesNothing) {
  TempDir disk;
  UnsyncedFileSystem unsynced;
  ASSERT_TRUE(MakeTable(disk.File("T.dbf"), {Field("A", 'C', 4)}).ok());
  {
    Engine engine(disk.path(), &unsynced);
    Table* t = OpenTable(engine, "T");
    ASSERT_NE(t, nullptr);
    for (int i = 1; i <= 255; ++i) {
      ASSERT_TRUE(t->AppendBlank().ok());
      ASSERT_TRUE(t->SetText(0, std::to_string(i)).ok());
    }
  }
  const std::string dir = "/data";
  MemoryFileSystem pristine, memory;
  ASSERT_TRUE(pristine.CopyFromDisk(disk.path(), dir).ok());
  auto expect_whole = [&](uint32_t min_count, const std::string& when) {
    Engine engine(dir, &memory);
    Table* t = OpenTable(engine, "T");
    ASSERT_NE(t, nullptr) << when;
    ASSERT_GE(t->RecCount(), min_count) << when;
    ASSERT_LE(t->RecCount(), 256u) << when;
    for (uint32_t n = 1; n <= 255; ++n) {
      ASSERT_EQ(t->Go(n), Table::kOnRecord) << when;
      ASSERT_EQ(t->Text(0), (std::to_string(n) + "    ").substr(0, 4)) << when;
    }
  };
  int64_t total = -1;
  for (int64_t budget = -1; budget <= total; ++budget) {
    const std::string when = "writes fail after " + std::to_string(budget) + " bytes";
    memory.CopyFrom(pristine);
    FaultyFileSystem faulty(&memory);
    {
      Engine engine(dir, &faulty);
      Table* t = OpenTable(engine, "T");
      ASSERT_NE(t, nullptr);
      faulty.set_write_budget(budget);
      (void)t->AppendBlank();  // under the budget it may fail; the file is what is checked
    }
    if (budget < 0) {
      total = faulty.bytes_written();
      expect_whole(256, when);
    } else {
      expect_whole(255, when);
    }
  }
}

TEST_F(CrashSafetyTest, FailedRenameDuringPackKeepsTheOldTable) {
  Restore();
  FaultyFileSystem faulty(&memory_);
  {
    Engine engine(kDir, &faulty);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    faulty.set_fail_renames(true);
    EXPECT_FALSE(t->Pack().ok());
    EXPECT_EQ(t->RecCount(), 15u);
  }
  EXPECT_FALSE(memory_.Exists(JoinPath(kDir, "EXP5.dbf.new")));
  ExpectOldOrNew({"pack with failing renames", nullptr, [](const Records& b) { return b; }},
                 "after");
}

}  // namespace
}  // namespace kpr::testing
