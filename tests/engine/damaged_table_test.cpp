// Damaged and cut-short table files give a clear error naming the file, or
// open with what they still hold; none of them crashes the engine. The
// loops over every length and every byte damage a copy in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

// The header is 129 bytes: the 32-byte file header, one 32-byte descriptor for each of the three
// fields, and one terminator byte.
constexpr uint32_t kHeaderLength = 32 + 3 * 32 + 1;  // three fields
// Each record is 20 bytes: one leading byte for the deletion flag, then the widths of CODE, AMT
// and WHEN.
constexpr uint32_t kRecordLength = 1 + 6 + 5 + 8;
constexpr uint32_t kRecords = 5;

class DamagedTableTest : public ::testing::Test {
 protected:
  // The damaged table is built once per suite, on disk and then copied into memory. Every test
  // damages only its own copy.
  static void SetUpTestSuite() {
    pristine_ = new TempDir;
    const std::string dir = pristine_->path();
    ASSERT_TRUE(MakeTable(pristine_->File("BAD.dbf"),
                          {Field("CODE", 'C', 6), Field("AMT", 'N', 5, 1), Field("WHEN", 'D', 8)})
                    .ok());
    Engine engine(dir);
    Table* t = OpenTable(engine, "BAD");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(
        t->CreateIndex("BAD", {LiveTag("ByCode", "CODE"), LiveTag("ByAmt", "STR(AMT,5,1)")}, false)
            .ok());
    for (uint32_t i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(t->AppendBlank().ok());
      // Codes run from C7 down to C3, so the ByCode tag orders the records in reverse. The
      // Seek("C5") in OpenAndUse lands on record 3.
      ASSERT_TRUE(t->SetText(0, "C" + std::to_string(7 - i)).ok());
      ASSERT_TRUE(t->SetDouble(1, i * 2.5).ok());
      // Dates run from 20240101 to 20240105, one per record.
      ASSERT_TRUE(t->SetText(2, "2024010" + std::to_string(i + 1)).ok());
    }
    ASSERT_TRUE(engine.Close(t).ok());
    // The file is 129 + 5 * 20 + 1 = 230 bytes, with one byte after the last record. The offsets
    // and lengths used by the tests rely on this size.
    ASSERT_EQ(std::filesystem::file_size(pristine_->File("BAD.dbf")),
              kHeaderLength + kRecords * kRecordLength + 1);
    pristine_memory_ = new MemoryFileSystem;
    // The loops restore from this memory image, so a run of thousands of cases never touches the
    // disk.
    ASSERT_TRUE(pristine_memory_->CopyFromDisk(pristine_->path(), kMemoryDir).ok());
  }
  // The memory copy is deleted before the disk copy. Both pointers are reset so that a later run
  // of the suite allocates them again.
  static void TearDownTestSuite() {
    delete pristine_memory_;
    delete pristine_;
    pristine_memory_ = nullptr;
    pristine_ = nullptr;
  }

  // Every test starts with an undamaged copy of the table and its index files in its own dir_.
  void SetUp() override { Restore(); }
  void Restore() { CopyDirFiles(pristine_->path(), dir_.path()); }
  std::string Dbf() const { return dir_.File("BAD.dbf"); }
  std::string Original() const { return ReadFileBytes(pristine_->File("BAD.dbf")); }

  // The same directory in memory, for the loops.
  void RestoreMemory() { memory_.CopyFrom(*pristine_memory_); }
  std::string MemoryDbf() const { return JoinPath(kMemoryDir, "BAD.dbf"); }

  // Opens the table in memory and uses it every way a reader does. Returns
  // false when the open failed, after checking the error names the file.
  bool OpenAndUse(const std::string& what) {
    // Passing memory_ makes the engine read the in-memory copy that the caller has just damaged.
    Engine engine(kMemoryDir, &memory_);
    Table* t = nullptr;
    const Status opened = engine.Open("BAD", &t);
    if (!opened.ok()) {
      EXPECT_EQ(t, nullptr) << what;
      EXPECT_NE(opened.message().find("BAD.dbf"), std::string::npos)
          << what << ": " << opened.message();
      return false;
    }
    // The nullptr entry stands for record order, and each open tag follows it. Every order is
    // therefore walked.
    std::vector<Tag*> orders = {nullptr};
    for (const auto& tag : t->tags()) orders.push_back(tag.get());
    for (Tag* order : orders) {
      t->SelectTag(order);
      int steps = 0;
      // The 100-step cap ends the walk even if a damaged index links its keys in a loop.
      for (Positioned r = t->Top(); r == Table::kOnRecord && steps < 100;
           r = t->Skip(1), ++steps) {
        // Each reader runs on every field and its result is dropped. The check is only that each
        // one returns.
        for (int f = 0; f < static_cast<int>(t->fields().size()); ++f) {
          t->Text(f);
          t->Double(f);
          t->Long(f);
          t->True(f);
        }
      }
      // Whatever they meet, they only report it.
      (void)t->Bottom();
      (void)t->Skip(-1);
      if (order != nullptr) (void)t->Seek("C5");
    }
    t->SelectTag(nullptr);
    // This writes to record 1 and appends a record, so the write path is exercised on damaged
    // files too.
    if (t->Go(1) == Table::kOnRecord && !t->fields().empty()) {
      (void)t->SetText(0, "Z");
    }
    (void)t->AppendBlank();
    (void)engine.CloseAll();
    return true;
  }

  static constexpr const char* kMemoryDir = "/data";
  static TempDir* pristine_;
  static MemoryFileSystem* pristine_memory_;
  TempDir dir_;
  MemoryFileSystem memory_;
};

TempDir* DamagedTableTest::pristine_ = nullptr;
MemoryFileSystem* DamagedTableTest::pristine_memory_ = nullptr;

TEST_F(DamagedTableTest, DamagedHeaderIsRefusedNamingTheFileAndTheFault) {
  // Bytes 8 and 10 hold the header and record lengths as little-endian 16-bit values. "\x10\x00"
  // gives 16, four short of 20. "\x80\x00" gives 128, which leaves the terminator at byte 128
  // outside the header. Offset 32 is the first field's name, and 64 + 16 is the second field's
  // width. 0xFFF0 is far past the 230-byte file.
  const struct {
    const char* what;
    uint64_t offset;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"unknown version", 0, std::string(1, '\x00'), "unknown version byte"},
      {"header length zero", 8, std::string(2, '\0'), "bad header or record length"},
      {"record length one", 10, std::string("\x01\x00", 2), "bad header or record length"},
      {"record length short of the fields", 10, std::string("\x10\x00", 2), "record length 16"},
      {"terminator overwritten", kHeaderLength - 1, " ", "field list runs past the header"},
      {"header length without the terminator", 8, std::string("\x80\x00", 2),
       "no end of field list"},
      {"field without a name", 32, std::string(11, '\0'), "field 1 has no name or width"},
      {"field without a width", 64 + 16, std::string(1, '\0'), "field 2 has no name or width"},
      {"header longer than the file", 8, std::string("\xF0\xFF", 2), "file ends early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the undamaged table, so one patch never adds to another.
    Restore();
    PatchFile(Dbf(), c.offset, c.bytes);
    Engine engine(dir_.path());
    Table* t = nullptr;
    const Status opened = engine.Open("BAD", &t);
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(opened.ok());
    // The message must name the full path, not just the table name.
    EXPECT_NE(opened.message().find(Dbf()), std::string::npos) << opened.message();
    EXPECT_NE(opened.message().find(c.fault), std::string::npos) << opened.message();
  }
}

TEST_F(DamagedTableTest, TableCutAtAnyLengthFailsClearlyOrKeepsItsWholeRecords) {
  const std::string original = Original();
  // The loop covers every length from 0 to 229, cutting off at least the final byte.
  for (uint64_t length = 0; length < original.size(); ++length) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    RestoreMemory();
    memory_.TruncateFile(MemoryDbf(), length);
    Engine engine(kMemoryDir, &memory_);
    Table* t = nullptr;
    const Status opened = engine.Open("BAD", &t);
    // Below 129 bytes the field list itself is incomplete, so the open must fail.
    if (length < kHeaderLength) {
      EXPECT_EQ(t, nullptr);
      EXPECT_FALSE(opened.ok());
      EXPECT_NE(opened.message().find(MemoryDbf()), std::string::npos) << opened.message();
      continue;
    }
    ASSERT_NE(t, nullptr);
    // Only whole records count. A length of 170 gives (170 - 129) / 20 = 2. A length of 229 still
    // gives 5, because only the byte after the records is lost.
    const uint32_t whole = static_cast<uint32_t>((length - kHeaderLength) / kRecordLength);
    EXPECT_EQ(t->RecCount(), whole);
    EXPECT_EQ(Walk(t, nullptr).size(), whole);
    // The tags hold the records left, no more.
    EXPECT_EQ(Walk(t, t->FindTag("ByCode")),
              SortedLive(t, [](Table* table) { return table->Text(0); }));
    // A warning is expected only when records were lost. The cut at 229 keeps all five records and
    // needs none.
    if (whole < kRecords) {
      EXPECT_NE(t->dbf()->warning().find("using " + std::to_string(whole)), std::string::npos);
    }
  }
}

// Every byte of the header set to a handful of values: the table either
// refuses to open with a message naming it, or opens and can be read,
// walked in every order, changed and closed.
TEST_F(DamagedTableTest, FuzzedHeaderNeverCrashes) {
  const std::string original = Original();
  int opened = 0, refused = 0;
  for (uint32_t pos = 0; pos < kHeaderLength; ++pos) {
    const char was = original[pos];
    // XOR with 0x01 and 0x80 flips the lowest and the highest bit of the original byte.
    for (char value : {'\x00', '\xFF', ' ', '\x0D', 'N', static_cast<char>(was ^ 0x01),
                       static_cast<char>(was ^ 0x80)}) {
      // A value equal to the original would leave the file undamaged, so it is skipped.
      if (value == was) continue;
      RestoreMemory();
      memory_.PatchFile(MemoryDbf(), pos, std::string(1, value));
      memory_.TouchLater(MemoryDbf());
      const bool ok = OpenAndUse("byte " + std::to_string(pos) + " set to " +
                                 std::to_string(static_cast<unsigned char>(value)));
      (ok ? opened : refused)++;
      // An ASSERT failure inside OpenAndUse ends only that helper, so the test stops here instead
      // of going on.
      if (HasFatalFailure()) return;
    }
  }
  // Both outcomes occur; which bytes are harmless is not this test's matter.
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(DamagedTableTest, FuzzedRecordsNeverCrash) {
  const std::string original = Original();
  // The loop covers every record byte and the final byte.
  for (uint64_t pos = kHeaderLength; pos < original.size(); ++pos) {
    for (char value : {'\x00', '\xFF', '*', '-', '.'}) {
      RestoreMemory();
      memory_.PatchFile(MemoryDbf(), pos, std::string(1, value));
      memory_.TouchLater(MemoryDbf());
      // Damage inside records must never stop the table from opening.
      EXPECT_TRUE(OpenAndUse("record byte " + std::to_string(pos)));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kpr::testing
