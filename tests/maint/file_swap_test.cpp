// Putting several files in place at once, stopped by a crash at each of
// its renames and removals: the next start (FinishReplace) leaves every
// target old or every target new, never a table missing or a mixture.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "maint/file_swap.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

// The process stopping dead: thrown at the chosen changing call, so none of
// the code after it (a rollback included) runs.
struct Crash {};

class CrashingFileSystem final : public ForwardingFileSystem {
 public:
  explicit CrashingFileSystem(int crash_at) : crash_at_(crash_at) {}
  int calls() const { return calls_; }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    if (mode == OpenMode::kCreateNew) Step();
    return ForwardingFileSystem::Open(path, mode, file);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    Step();
    return ForwardingFileSystem::Rename(from, to);
  }
  Status Remove(const std::string& path) override {
    Step();
    return ForwardingFileSystem::Remove(path);
  }

 private:
  void Step() {
    if (++calls_ == crash_at_) throw Crash{};
  }
  int crash_at_;
  int calls_ = 0;
};

const char* const kTables[] = {"ACC.dbf", "EXP5.dbf", "INC5.dbf"};

std::map<std::string, std::string> DirFiles(const std::string& dir) {
  std::vector<std::string> names;
  FileSystem::Default()->ListDir(dir, &names);
  std::map<std::string, std::string> out;
  for (const auto& n : names) out[n] = ReadFileBytes(dir + "/" + n);
  return out;
}

TEST(FileSwapTest, CrashAtEveryStepIsFinishedAllOldOrAllNew) {
  std::map<std::string, std::string> old_files, new_files;
  for (const char* t : kTables) {
    old_files[t] = std::string("old ") + t;
    new_files[t] = std::string("new ") + t;
  }
  int steps = 0;
  for (int crash_at = 1; crash_at == 1 || crash_at <= steps + 1; ++crash_at) {
    SCOPED_TRACE(crash_at);
    TempDir dir;
    std::vector<Replacement> replacements;
    for (const char* t : kTables) {
      WriteFileBytes(dir.File(t), old_files[t]);
      WriteFileBytes(dir.File(std::string(t) + ".fresh"), new_files[t]);
      replacements.push_back({dir.File(std::string(t) + ".fresh"), dir.File(t)});
    }
    CrashingFileSystem fs(crash_at);
    bool crashed = false;
    try {
      ASSERT_TRUE(ReplaceFiles(&fs, replacements).ok());
    } catch (const Crash&) {
      crashed = true;
    }
    if (!crashed) steps = fs.calls();
    if (crashed) steps = std::max(steps, fs.calls());

    ASSERT_TRUE(FinishReplace(FileSystem::Default(), dir.path()).ok());
    std::map<std::string, std::string> tables;
    const auto files = DirFiles(dir.path());
    for (const auto& [name, bytes] : files) {
      if (name.find(".fresh") == std::string::npos) tables[name] = bytes;
    }
    // Before the list is in place nothing has moved: the fresh files are
    // left to the caller's clean-up, as after any failure.
    EXPECT_TRUE(tables == old_files || tables == new_files) << files.size() << " files";
    if (tables == new_files) {
      EXPECT_EQ(files.size(), std::size(kTables));
    }
    if (!crashed) {
      EXPECT_EQ(tables, new_files);
    }
    // Finishing again changes nothing.
    ASSERT_TRUE(FinishReplace(FileSystem::Default(), dir.path()).ok());
    EXPECT_EQ(DirFiles(dir.path()), files);
  }
  // The list's temporary name cleared, created and renamed in; three moves
  // aside, three moves in; three side names and the list removed.
  EXPECT_EQ(steps, 3 + 3 + 3 + 3 + 1);
}

TEST(FileSwapTest, DamagedListIsRefusedAndNothingMoves) {
  TempDir dir;
  WriteFileBytes(dir.File("ACC.dbf"), "old");
  WriteFileBytes(dir.File("ACC.dbf.fresh"), "new");
  for (const std::string list : {"ACC.dbf.fresh\n", "../x/ACC.dbf\n", "/ACC.dbf\n"}) {
    SCOPED_TRACE(list);
    WriteFileBytes(dir.File(kReplaceListName), list);
    const Status s = FinishReplace(FileSystem::Default(), dir.path());
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    EXPECT_NE(s.message().find(kReplaceListName), std::string::npos) << s.message();
    EXPECT_EQ(ReadFileBytes(dir.File("ACC.dbf")), "old");
  }
}

}  // namespace
}  // namespace kpr::testing
