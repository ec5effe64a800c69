// Putting several files in place at once, stopped by a crash at each of
// its renames and removals: the next start (FinishReplace) leaves every
// target old or every target new, never a table missing or a mixture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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
  EXPECT_TRUE(FileSystem::Default()->ListDir(dir, &names).ok());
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
      WriteFileBytes(dir.File(std::string(t) + ".kprnew"), new_files[t]);
      replacements.push_back({dir.File(std::string(t) + ".kprnew"), dir.File(t)});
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
      if (name.find(".kprnew") == std::string::npos) tables[name] = bytes;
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

// A list is trusted no further than the names the program gives: anything
// else (another table, the list or the journal, a link, a path) is a
// damaged list, refused with nothing renamed.
TEST(FileSwapTest, DamagedListIsRefusedAndNothingMoves) {
  struct Case {
    const char* name;
    std::string list;
    std::function<void(const TempDir&)> plant;
  };
  TempDir outside;
  WriteFileBytes(outside.File("target"), "outside");
  WriteFileBytes(outside.File("secret"), "secret first line\n");
  const auto nothing = [](const TempDir&) {};
  const Case cases[] = {
      {"no slash", "ACC.dbf.kprnew\n", nothing},
      {"a path", "../x/ACC.dbf\n", nothing},
      {"an absolute path", "/ACC.dbf\n", nothing},
      {"the settings over a table", "KPR1.dbf/INC5.dbf\n", nothing},
      {"one table over another", "EXP5.dbf/INC5.dbf\n", nothing},
      {"a fresh file onto another table", "INC5.dbf.kprrestore/EXP5.dbf\n", nothing},
      {"the list itself", "KPRSWAP.LST/INC5.dbf\n", nothing},
      {"a table over the journal", "ACC.dbf/KPRUNDO.JNL\n", nothing},
      {"a table twice", "INC5.dbf.kprnew/INC5.dbf\nINC5.dbf.kprrestore/INC5.dbf\n", nothing},
      {"a fresh file that is a link", "EXP5.dbf.kprnew/EXP5.dbf\n",
       [&](const TempDir& d) { ::symlink(outside.File("target").c_str(), d.File("EXP5.dbf.kprnew").c_str()); }},
      {"a fresh file that is a directory", "EXP5.dbf.kprnew/EXP5.dbf\n",
       [](const TempDir& d) { ::mkdir(d.File("EXP5.dbf.kprnew").c_str(), 0755); }},
  };
  const char* const kKept[] = {"ACC.dbf", "EXP5.dbf", "INC5.dbf", "KPR1.dbf", "KPRUNDO.JNL"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* f : kKept) WriteFileBytes(dir.File(f), std::string("old ") + f);
    WriteFileBytes(dir.File("INC5.dbf.kprnew"), "new INC5");
    WriteFileBytes(dir.File("INC5.dbf.kprrestore"), "restored INC5");
    c.plant(dir);
    WriteFileBytes(dir.File(kReplaceListName), c.list);
    const Status s = FinishReplace(FileSystem::Default(), dir.path());
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    EXPECT_NE(s.message().find(kReplaceListName), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("nothing was renamed"), std::string::npos) << s.message();
    for (const char* f : kKept) EXPECT_EQ(ReadFileBytes(dir.File(f)), std::string("old ") + f) << f;
    EXPECT_TRUE(FileSystem::Default()->Exists(dir.File(kReplaceListName)));
    EXPECT_EQ(ReadFileBytes(outside.File("target")), "outside");
  }
  // A list that is a link is not read: its message never shows what the
  // link points to.
  TempDir dir;
  WriteFileBytes(dir.File("ACC.dbf"), "old");
  ::symlink(outside.File("secret").c_str(), dir.File(kReplaceListName).c_str());
  const Status s = FinishReplace(FileSystem::Default(), dir.path());
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  EXPECT_EQ(s.message().find("secret"), std::string::npos) << s.message();
  EXPECT_EQ(ReadFileBytes(dir.File("ACC.dbf")), "old");
}

// ReplaceFiles itself takes only those names, so no list can hold others.
TEST(FileSwapTest, ReplaceFilesTakesOnlyTheProgramsOwnNames) {
  TempDir dir;
  WriteFileBytes(dir.File("ACC.dbf"), "old");
  WriteFileBytes(dir.File("ACC.dbf.fresh"), "new");
  const Status s = ReplaceFiles(FileSystem::Default(), {{dir.File("ACC.dbf.fresh"), dir.File("ACC.dbf")}});
  EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
  EXPECT_EQ(ReadFileBytes(dir.File("ACC.dbf")), "old");
  EXPECT_FALSE(FileSystem::Default()->Exists(dir.File(kReplaceListName)));
}

}  // namespace
}  // namespace kpr::testing
