// What the engine writes stays inside the data directory and never costs a
// record: temporary files are never written through what a stale name
// holds, a reindex cut off at any point leaves tags the next open can use,
// the stamp is written only after what it vouches for is on the disk, an
// index that fails while in use is rebuilt and named, and files that are no
// tables (a pipe, a sparse hole) are refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/coding.h"
#include "data/data_store.h"
#include "data/store_access.h"
#include "engine/engine.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

namespace fs = std::filesystem;

// The live records of a table, read without the engine's upkeep.
std::vector<std::string> LiveRecords(const std::string& path,
                                     FileSystem* fs = FileSystem::Default()) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Open(fs, path, /*writable=*/false, &t);
  EXPECT_TRUE(s.ok()) << s.ToString();
  std::vector<std::string> out;
  if (!s.ok()) return out;
  EXPECT_TRUE(t->Scan([&](uint32_t, const char* rec) {
                if (rec[0] != '*') out.emplace_back(rec, t->record_length());
                return true;
              }).ok());
  return out;
}

class WriteSafetyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pristine_ = new TempDir;
    ASSERT_TRUE(MakeInstalledDataDir(pristine_->path()).ok());
    FillExp5(pristine_->path(), 400, 23);
    live_ = new std::vector<std::string>(LiveRecords(pristine_->File("EXP5.dbf")));
    pristine_memory_ = new MemoryFileSystem;
    ASSERT_TRUE(pristine_memory_->CopyFromDisk(pristine_->path(), kMemoryDir).ok());
  }
  static void TearDownTestSuite() {
    delete pristine_memory_;
    delete pristine_;
    delete live_;
    pristine_memory_ = nullptr;
    pristine_ = nullptr;
    live_ = nullptr;
  }
  void SetUp() override { Restore(); }

  void Restore() {
    fs::remove_all(work_);
    fs::create_directory(work_);
    CopyDirFiles(pristine_->path(), work_);
  }
  std::string File(const std::string& name) const { return work_ + "/" + name; }

  // The same directory in memory, for the loops.
  void RestoreMemory() { memory_.CopyFrom(*pristine_memory_); }

  // Every live expense is still there, and the next open that may write
  // leaves both tags walking right: in work_ on the disk, or in the
  // directory in memory.
  void ExpectBooksWhole(const std::string& when) {
    ExpectBooksWhole(when, FileSystem::Default(), work_);
  }
  void ExpectBooksWholeInMemory(const std::string& when) {
    ExpectBooksWhole(when, &memory_, kMemoryDir);
  }
  void ExpectBooksWhole(const std::string& when, FileSystem* fs, const std::string& dir) {
    SCOPED_TRACE(when);
    EXPECT_EQ(LiveRecords(JoinPath(dir, "EXP5.dbf"), fs), *live_);
    Engine engine(dir, fs);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->index_problem(), "");
    ASSERT_NE(t->FindTag("EDate"), nullptr);
    ASSERT_NE(t->FindTag("EAcc"), nullptr);
    ExpectExp5TagsRight(t);
  }

  static constexpr const char* kMemoryDir = "/data";
  static TempDir* pristine_;
  static MemoryFileSystem* pristine_memory_;
  static std::vector<std::string>* live_;
  TempDir root_;
  const std::string work_ = root_.File("data");
  MemoryFileSystem memory_;
};

TempDir* WriteSafetyTest::pristine_ = nullptr;
MemoryFileSystem* WriteSafetyTest::pristine_memory_ = nullptr;
std::vector<std::string>* WriteSafetyTest::live_ = nullptr;

// Pack writes the table, both indexes and the group file under temporary
// names; a reindex writes the indexes and the group file. Whatever a stale
// entry of such a name is, nothing outside the directory is written and the
// real files never become links.
TEST_F(WriteSafetyTest, TemporaryNamesNeverWriteThroughWhatIsInTheWay) {
  enum class Kind { kFile, kLinkOutside, kDirectory };
  const struct {
    const char* name;
    bool written_by_reindex;
  } temps[] = {{"EXP5.dbf.new", false},
               {"EDate.ntx.tmp", true},
               {"EAcc.ntx.tmp", true},
               {"exp5.cgp.new", true}};
  const struct {
    const char* what;
    Kind kind;
  } kinds[] = {{"a stale file", Kind::kFile},
               {"a link to a file outside", Kind::kLinkOutside},
               {"a directory", Kind::kDirectory}};
  const std::string outside = root_.File("outside.txt");
  for (const char* operation : {"pack", "reindex"}) {
    for (const auto& temp : temps) {
      if (std::string(operation) == "reindex" && !temp.written_by_reindex) continue;
      for (const auto& kind : kinds) {
        const std::string when =
            std::string(operation) + " with " + kind.what + " named " + temp.name;
        SCOPED_TRACE(when);
        Restore();
        WriteFileBytes(outside, "precious");
        const std::string in_the_way = File(temp.name);
        switch (kind.kind) {
          case Kind::kFile: WriteFileBytes(in_the_way, "stale"); break;
          case Kind::kLinkOutside: fs::create_symlink(outside, in_the_way); break;
          case Kind::kDirectory: fs::create_directory(in_the_way); break;
        }
        Status s;
        {
          Engine engine(work_);
          Table* t = OpenTable(engine, "EXP5");
          ASSERT_NE(t, nullptr);
          s = std::string(operation) == "pack"
                  ? t->Pack()
                  : t->CreateIndex("exp5", DataStore::Indexes()[3].tags, /*overwrite=*/true);
        }
        EXPECT_EQ(ReadFileBytes(outside), "precious");
        for (const char* real : {"EXP5.dbf", "EDate.ntx", "EAcc.ntx", "exp5.cgp"}) {
          EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File(real)))) << real;
        }
        if (kind.kind == Kind::kDirectory) {
          EXPECT_FALSE(s.ok());
          EXPECT_NE(s.message().find(in_the_way), std::string::npos) << s.message();
          EXPECT_EQ(LiveRecords(File("EXP5.dbf")), *live_);
          fs::remove(in_the_way);  // then the next open mends the indexes
        } else {
          EXPECT_TRUE(s.ok()) << s.ToString();
          EXPECT_FALSE(fs::exists(fs::symlink_status(in_the_way)));
        }
        ExpectBooksWhole(when);
      }
    }
  }
}

// A reindex stopped by a full disk, or by a failed rename, at any point:
// the group file still lists both tags, so the next open rebuilds them.
// Each run starts from a fresh copy of the directory in memory.
TEST_F(WriteSafetyTest, ReindexCutOffAtAnyPointLeavesTagsTheNextOpenRebuilds) {
  auto reindex = [&](FaultyFileSystem* faulty) {
    Engine engine(kMemoryDir, faulty);
    Table* t = nullptr;
    KPR_RETURN_IF_ERROR(engine.Open("EXP5", &t));
    return t->CreateIndex("exp5", DataStore::Indexes()[3].tags, /*overwrite=*/true);
  };
  RestoreMemory();
  int64_t total = 0;
  {
    FaultyFileSystem faulty(&memory_);
    ASSERT_TRUE(reindex(&faulty).ok());
    total = faulty.bytes_written();
  }
  ASSERT_GT(total, 4096);
  // Every byte through the first pages and the group file's first write,
  // then a few hundred points spread over the rest, then the rename.
  std::vector<int64_t> budgets;
  for (int64_t b = 0; b < 1200; ++b) budgets.push_back(b);
  for (int64_t b = 1200; b < total; b += std::max<int64_t>(1, total / 300)) budgets.push_back(b);
  int cut = 0;
  for (int64_t budget : budgets) {
    RestoreMemory();
    FaultyFileSystem faulty(&memory_);
    faulty.set_write_budget(budget);
    if (!reindex(&faulty).ok()) ++cut;
    GroupFile g;
    ASSERT_TRUE(GroupFile::Read(&memory_, JoinPath(kMemoryDir, "exp5.cgp"), &g).ok());
    ASSERT_EQ(g.tags.size(), 2u) << "after " << budget << " bytes";
    ExpectBooksWholeInMemory("writes fail after " + std::to_string(budget) + " bytes");
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(cut, 1000);
  RestoreMemory();
  FaultyFileSystem faulty(&memory_);
  faulty.set_fail_renames(true);
  EXPECT_FALSE(reindex(&faulty).ok());
  ExpectBooksWholeInMemory("renames fail");
}

// Records the order of syncs and renames.
class RecordingFileSystem final : public ForwardingFileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> opened;
    KPR_RETURN_IF_ERROR(ForwardingFileSystem::Open(path, mode, &opened));
    *file = std::make_unique<RecordingFile>(this, std::move(opened));
    return Status::OK();
  }
  Status Rename(const std::string& from, const std::string& to) override {
    events.push_back("rename " + BaseName(to));
    return ForwardingFileSystem::Rename(from, to);
  }
  std::vector<std::string> events;

 private:
  class RecordingFile final : public File {
   public:
    RecordingFile(RecordingFileSystem* fs, std::unique_ptr<File> base)
        : fs_(fs), base_(std::move(base)) {}
    Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
      return base_->Read(offset, n, dst, got);
    }
    Status Write(uint64_t offset, const char* src, size_t n) override {
      fs_->events.push_back("write " + BaseName(path()));
      return base_->Write(offset, src, n);
    }
    Status Size(uint64_t* size) override { return base_->Size(size); }
    Status Truncate(uint64_t size) override { return base_->Truncate(size); }
    Status Sync() override {
      fs_->events.push_back("sync " + BaseName(path()));
      return base_->Sync();
    }
    const std::string& path() const override { return base_->path(); }

   private:
    RecordingFileSystem* fs_;
    std::unique_ptr<File> base_;
  };
};

TEST_F(WriteSafetyTest, StampIsWrittenOnlyAfterTheRecordsAndPagesItVouchesFor) {
  RecordingFileSystem recording;
  {
    Engine engine(work_, &recording);
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->SetText(t->FieldIndex("EXPDATE"), "20240612").ok());
    ASSERT_TRUE(t->SetLong(t->FieldIndex("ACCNO"), 7).ok());
    ASSERT_TRUE(engine.Close(t).ok());
  }
  const auto& e = recording.events;
  const auto stamp = std::find(e.rbegin(), e.rend(), "rename exp5.cgp");
  ASSERT_NE(stamp, e.rend());
  const auto stamp_at = e.size() - 1 - static_cast<size_t>(stamp - e.rbegin());
  for (const char* file : {"EXP5.dbf", "EDate.ntx", "EAcc.ntx"}) {
    SCOPED_TRACE(file);
    size_t last_write = 0, last_sync = 0;
    for (size_t i = 0; i < stamp_at; ++i) {
      if (e[i] == std::string("write ") + file) last_write = i + 1;
      if (e[i] == std::string("sync ") + file) last_sync = i + 1;
    }
    ASSERT_GT(last_write, 0u);
    EXPECT_GT(last_sync, last_write);  // written, then synced, then stamped
  }
}

// An index damaged in place, its size and time kept, passes the stamp. It
// fails when used: the program rebuilds it and goes on, the failure is
// noted naming the index, and no later open is blamed for it.
TEST_F(WriteSafetyTest, DamagedIndexWithAMatchingStampIsRebuiltWhenItFails) {
  const std::string ntx = File("EDate.ntx");
  std::string header(8, '\0');
  {
    const std::string bytes = ReadFileBytes(ntx);
    header = bytes.substr(0, 8);
  }
  const uint32_t root = DecodeFixed32(header.data() + 4);
  const std::string root_page = ReadFileBytes(ntx).substr(root, 1024);
  const uint16_t first_slot = DecodeFixed16(root_page.data() + 2);
  char self[4];
  EncodeFixed32(self, root);
  const struct {
    const char* what;
    uint64_t offset;
    std::string bytes;
  } cases[] = {
      {"root page overwritten", root, std::string(1024, '\xEE')},
      {"root's first child is the root (a page loop)", root + first_slot, std::string(self, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    struct stat st;
    ASSERT_EQ(::stat(ntx.c_str(), &st), 0);
    PatchFile(ntx, c.offset, c.bytes);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, ntx.c_str(), times, 0), 0);

    {
      // Opened for reading only, it cannot be mended: the error names it.
      Engine engine(work_);
      OpenOptions read_only;
      read_only.read_only = true;
      Table* t = OpenTable(engine, "EXP5", read_only);
      ASSERT_NE(t, nullptr);
      t->SelectTag(t->FindTag("EDate"));
      Positioned r = t->Top();
      for (int n = 0; r == Table::kOnRecord && n < 1000; r = t->Skip(1), ++n) {
      }
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.status().message().find("EDate.ntx"), std::string::npos) << r;
    }

    ScriptedUi ui;
    DataStore store(work_, &ui);
    store.SetExitHandler([](const std::string& m) { throw std::runtime_error(m); });
    ASSERT_NO_THROW({
      store.OpenExpenses();
      store.OpenFolders();
      store.OpenExpenseAccounts();
    });
    bool named = false;
    for (const auto& note : store.notes()) {
      named |= note.find("EDate.ntx") != std::string::npos &&
               note.find("rebuilt") != std::string::npos;
    }
    EXPECT_TRUE(named);
    ExpectExp5TagsRight(StoreAccess::OpenedTable(store, "EXP5"));
    store.CloseAll();
    EXPECT_EQ(ui.texts().size(), 0u);
    ExpectBooksWhole(c.what);
  }
}

TEST_F(WriteSafetyTest, NamedPipeOrDirectoryInPlaceOfATableIsRefusedAtOnce) {
  for (const char* what : {"pipe", "directory"}) {
    SCOPED_TRACE(what);
    Restore();
    fs::remove(File("INC5.dbf"));
    if (std::string(what) == "pipe") {
      ASSERT_EQ(::mkfifo(File("INC5.dbf").c_str(), 0644), 0);
    } else {
      fs::create_directory(File("INC5.dbf"));
    }
    Engine engine(work_);
    Table* t = nullptr;
    const Status opened = engine.Open("INC5", &t);
    EXPECT_EQ(t, nullptr);
    EXPECT_NE(opened.message().find(File("INC5.dbf") + ": not a regular file (it is a "),
              std::string::npos)
        << opened.message();
  }
}

// A header count near 2^32 over a sparse file would read as millions of
// blank records that were never written.
TEST_F(WriteSafetyTest, CountOverASparseHoleIsRefusedAsDamage) {
  const std::string path = File("ACC.dbf");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), path, false, &t).ok());
  const uint64_t header_length = t->header().header_length;
  const uint64_t record_length = t->record_length();
  t.reset();
  const uint32_t count = 0xFFFFFFF0u / static_cast<uint32_t>(record_length);
  char bytes[4];
  EncodeFixed32(bytes, count);
  PatchFile(path, 4, std::string(bytes, 4));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(header_length + count * record_length)), 0);
  for (bool writable : {false, true}) {
    Status s = DbfTable::Open(FileSystem::Default(), path, writable, &t);
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    EXPECT_NE(s.message().find(path + ": damaged table: record " + std::to_string(count)),
              std::string::npos)
        << s.message();
  }
}

}  // namespace
}  // namespace kpr::testing
