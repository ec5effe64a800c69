// kprdata check names, for each problem, the command that mends it, and
// that command does: following the check's advice brings the books back
// to a clean check. check --repair says what it mended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/group_file.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/paths.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result Kprdata(const std::string& args) {
  testing::TempDir tmp;
  const std::string cmd = testing::BinaryDir() + "/tools/kprdata " + args + " >" +
                          tmp.File("out") + " 2>" + tmp.File("err") + " </dev/null";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::ReadFileBytes(tmp.File("out")),
          testing::ReadFileBytes(tmp.File("err"))};
}

// The command the check's first problem line names ("" when none does).
std::string FirstAdvice(const std::string& out) {
  const std::string mark = "; run kprdata ";
  const size_t at = out.find(mark);
  if (at == std::string::npos) return "";
  const size_t from = at + mark.size();
  std::string advice = out.substr(from, out.find('\n', from) - from);
  return advice.substr(0, advice.find(" ("));  // without the explanation
}

void SetHeaderCount(const std::string& dbf_path, uint32_t count) {
  std::string count_bytes(4, '\0');
  for (int i = 0; i < 4; ++i) count_bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  testing::PatchFile(dbf_path, 4, count_bytes);
}

struct Case {
  const char* name;
  std::function<void(const std::string& dir)> damage;
  // In the first check's output; here and below "DIR" stands for the
  // directory.
  const char* problem;
  // The commands the check names, one round after another, and what each
  // round's command says it did.
  std::vector<std::pair<std::string, std::string>> advice;
};

TEST(KprdataCheckTest, EachProblemNamesTheCommandThatMendsIt) {
  const Case cases[] = {
      {"index file missing", [](const std::string& d) { std::remove((d + "/EDate.ntx").c_str()); },
       "EDate.ntx: index file missing; run kprdata check DIR --repair",
       {{"check DIR --repair", "EXP5.dbf: index files re-created"}}},
      {"table changed behind its indexes",
       [](const std::string& d) { testing::TouchLater(d + "/INC5.dbf"); },
       "INC5.cgp: stale stamp (the table changed after its indexes were written); run kprdata "
       "check DIR --repair",
       {{"check DIR --repair", "index tags rebuilt because they were out of step"}}},
      {"header count lowered", [](const std::string& d) { SetHeaderCount(d + "/INC5.dbf", 30); },
       "INC5.dbf: the header counts 30 records but the file holds 60; using 30; run kprdata "
       "recount DIR INC5",
       {{"recount DIR INC5", "record count changed from 30 to 60"},
        {"check DIR --repair", "index tags rebuilt because they were out of step"}}},
      {"unfinished replacement",
       [](const std::string& d) {
         testing::WriteFileBytes(d + "/ACC.dbf.kprnew", testing::ReadFileBytes(d + "/ACC.dbf"));
         testing::WriteFileBytes(d + "/KPRSWAP.LST", "ACC.dbf.kprnew/ACC.dbf\n");
       },
       "KPRSWAP.LST: a restore or upgrade that did not finish; run kprdata check DIR --repair",
       {{"check DIR --repair", "a restore or upgrade that did not finish was completed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    const std::string dir = root.File("data");
    ASSERT_EQ(Kprdata("generate " + dir + " --incomes 60 --expenses 60 --seed 6").status, 0);
    c.damage(dir);
    auto in_dir = [&](std::string s) { return s.replace(s.find("DIR"), 3, dir); };
    Result check = Kprdata("check " + dir);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(in_dir(c.problem)), std::string::npos) << check.out;
    for (const auto& [command, done] : c.advice) {
      const std::string want = in_dir(command);
      ASSERT_EQ(FirstAdvice(check.out), want) << check.out;
      const Result mend = Kprdata(want);
      EXPECT_EQ(mend.status, 0) << mend.out << mend.err;
      EXPECT_NE(mend.out.find(done), std::string::npos) << mend.out;
      check = Kprdata("check " + dir);
    }
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, dir + ": tables and indexes agree\n");
  }
}

// An index from other books: with its stamp stale the start's mending
// rebuilds it; with a stamp that vouches for it (written by another tool)
// only a full rebuild mends its keys.
TEST(KprdataCheckTest, AnIndexFromOtherBooksIsMendedByWhatTheCheckNames) {
  for (const bool vouched : {false, true}) {
    SCOPED_TRACE(vouched ? "stamp vouches for it" : "stamp stale");
    testing::TempDir root;
    const std::string a = root.File("a"), b = root.File("b");
    ASSERT_EQ(Kprdata("generate " + a + " --incomes 50 --expenses 5 --seed 1").status, 0);
    ASSERT_EQ(Kprdata("generate " + b + " --incomes 60 --expenses 5 --seed 2").status, 0);
    testing::WriteFileBytes(a + "/IncAcc.ntx", testing::ReadFileBytes(b + "/IncAcc.ntx"));
    if (vouched) {
      FileSystem* fs = FileSystem::Default();
      GroupFile ours, theirs;
      ASSERT_TRUE(GroupFile::Read(fs, a + "/INC5.cgp", &ours).ok());
      ASSERT_TRUE(GroupFile::Read(fs, b + "/INC5.cgp", &theirs).ok());
      ASSERT_EQ(ours.tags.size(), 2u);
      ASSERT_EQ(ours.tags[1].file, "IncAcc.ntx");
      TagDef& t = ours.tags[1];
      t.version = theirs.tags[1].version;
      t.index_size = testing::ReadFileBytes(a + "/IncAcc.ntx").size();
      ASSERT_TRUE(fs->ModTime(a + "/IncAcc.ntx", &t.index_mtime).ok());
      ASSERT_TRUE(ours.Write(fs, a + "/INC5.cgp").ok());
    }
    const Result check = Kprdata("check " + a);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("IncAcc.ntx: live record"), std::string::npos) << check.out;
    const std::string advice = FirstAdvice(check.out);
    EXPECT_EQ(advice, vouched ? "reindex " + a : "check " + a + " --repair") << check.out;
    ASSERT_EQ(Kprdata(advice).status, 0);
    EXPECT_EQ(Kprdata("check " + a).status, 0);
  }
}

// Looking writes nothing, whatever the books would need: not the index
// a start would re-create, the stale tags, the replacement or the rollback
// (a dump or check may run beside the program, which holds the lock).
TEST(KprdataCheckTest, DumpAndCheckWriteNothing) {
  testing::TempDir root;
  const std::string dir = root.File("data");
  ASSERT_EQ(Kprdata("generate " + dir + " --incomes 40 --expenses 40 --seed 3").status, 0);
  ASSERT_EQ(Kprdata("archive " + dir + " --from 2000-01-01 --through 2099-12-31").status, 0);
  testing::PatchFile(dir + "/KPRUNDO.JNL", 8, "U");
  std::remove((dir + "/EDate.ntx").c_str());
  testing::TouchLater(dir + "/INC5.dbf");
  testing::WriteFileBytes(dir + "/ACC.dbf.kprnew", testing::ReadFileBytes(dir + "/ACC.dbf"));
  testing::WriteFileBytes(dir + "/KPRSWAP.LST", "ACC.dbf.kprnew/ACC.dbf\n");
  const testing::DirSnapshot before = testing::SnapshotDir(dir);
  const struct {
    std::string args;
    int status;
  } looks[] = {
      {"check " + dir, 1},
      {"dump " + dir + " INC5", 0},
      {"dump " + dir + " INC5 --tag IncDate", 1},  // out of step: refused, not rebuilt
      {"dump " + dir + " EXP5 --tag EDate", 1},
  };
  for (const auto& l : looks) {
    const Result r = Kprdata(l.args);
    EXPECT_EQ(r.status, l.status) << l.args << ": " << r.out << r.err;
    EXPECT_EQ(testing::SnapshotDir(dir), before) << l.args;
  }
}

}  // namespace
}  // namespace kpr
