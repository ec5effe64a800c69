// kprdata backup, restore and upgrade, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Only the status and standard error are kept; Kprdata sends standard output to /dev/null.
struct CommandRun {
  int status = -1;
  std::string err;
};

CommandRun Kprdata(const std::string& args) {
  TempDir tmp;
  const std::string cmd = testing::BinaryDir() + "/tools/kprdata " + args + " >/dev/null 2>" +
                          tmp.File("err");
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(tmp.File("err"))};
}

// The tables compared byte for byte after a restore.
const char* const kTables[] = {"ACC", "ACCI", "FOLDER", "EXP5", "INC5"};

// sample fills data and create makes an empty copy. Backup writes data's tables into save, and
// restore then brings them into copy. The copy must end up byte-identical and must pass the check.
TEST(KprdataMaintTest, BackupRestoreAndUpgradeOnTheProgramsCode) {
  TempDir root;
  const std::string data = root.File("data"), copy = root.File("copy"), save = root.File("save");
  ASSERT_EQ(Kprdata("sample " + data).status, 0);
  ASSERT_EQ(Kprdata("create " + copy).status, 0);
  ASSERT_EQ(std::system(("mkdir " + save).c_str()), 0);

  CommandRun r = Kprdata("backup " + data + " " + save);
  ASSERT_EQ(r.status, 0) << r.err;
  r = Kprdata("restore " + copy + " " + save);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* t : kTables) {
    const std::string name = std::string(t) + ".dbf";
    EXPECT_EQ(ReadFileBytes(copy + "/" + name), ReadFileBytes(data + "/" + name)) << t;
  }
  EXPECT_EQ(Kprdata("check " + copy).status, 0);

  // The current tables carry every field the old ones had.
  const std::string old = root.File("old");
  ASSERT_EQ(std::system(("mkdir " + old).c_str()), 0);
  // The old layout is faked by copying today's tables under the old names, written in mixed case.
  for (auto [from, to] : {std::pair{"INC5.dbf", "INC3.DBF"}, {"EXP5.dbf", "exp3.dbf"},
                          {"ACC.dbf", "Acc.dbf"}, {"FOLDER.dbf", "folder.dbf"}}) {
    WriteFileBytes(old + "/" + to, ReadFileBytes(data + "/" + from));
  }
  // The upgrade reads old into copy, which already holds the restored books, and must report where
  // the income went.
  r = Kprdata("upgrade " + copy + " " + old);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("all income is booked to income account 1"), std::string::npos) << r.err;
  EXPECT_EQ(Kprdata("check " + copy).status, 0);
}

TEST(KprdataMaintTest, BadInputIsExitTwoAndChangesNothing) {
  TempDir root;
  const std::string data = root.File("data"), empty = root.File("empty");
  ASSERT_EQ(Kprdata("sample " + data).status, 0);
  ASSERT_EQ(std::system(("mkdir " + empty).c_str()), 0);
  const std::string before = ReadFileBytes(data + "/INC5.dbf");
  struct Case {
    std::string args;
    const char* said;
  };
  // Each case fails on its arguments or its source directory. The INC5 comparison after the loop
  // shows that none of them touched data.
  const Case cases[] = {
      {"backup " + data + " " + root.File("nowhere"), "not a directory"},
      {"restore " + data + " " + empty, "Unable to find "},
      {"upgrade " + data + " " + empty, "Data files not found in "},
      {"backup " + data, "needs DIR and one directory"},
  };
  for (const Case& c : cases) {
    const CommandRun r = Kprdata(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFileBytes(data + "/INC5.dbf"), before);
}

}  // namespace
}  // namespace kpr
