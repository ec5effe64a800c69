// kprdata on a data directory that cannot be written: the commands that
// only read (dump, check, report, backup) work, every other one refuses
// naming the directory, and not one file of it changes. The directory is
// made read-only for real: a read-only mount, which stops root too, and
// (for other users) the permission bits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/dir_snapshot.h"
#include "tests/support/paths.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// How the data directory is made read-only while kprdata runs.
enum class ReadOnlyBy { kMount, kPermissions };

class KprdataReadOnlyTest : public ::testing::TestWithParam<ReadOnlyBy> {
 protected:
  void SetUp() override {
    if (GetParam() == ReadOnlyBy::kPermissions && ::geteuid() == 0) {
      GTEST_SKIP() << "root writes whatever the permission bits say";
    }
    ASSERT_EQ(Run("sample " + data_).status, 0);
    ::chmod(out_.path().c_str(), 0777);
  }
  void TearDown() override { Writable(true); }

  // The directory's own permission bits (the files keep theirs: the
  // directory alone decides what may be made, renamed or removed there).
  void Writable(bool on) {
    if (GetParam() == ReadOnlyBy::kPermissions) ::chmod(data_.c_str(), on ? 0755 : 0555);
  }

  Result Run(const std::string& args) {
    TempDir tmp;
    const std::string cmd = testing::BinaryDir() + "/tools/kprdata " + args + " >" +
                            tmp.File("out") + " 2>" + tmp.File("err") + " </dev/null";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(tmp.File("out")),
            ReadFileBytes(tmp.File("err"))};
  }

  // Runs kprdata with the data directory read-only; skips the test when no
  // read-only mount can be made here.
  Result RunReadOnly(const std::string& args) {
    if (GetParam() == ReadOnlyBy::kPermissions) {
      Writable(false);
      Result r = Run(args);
      Writable(true);
      return r;
    }
    TempDir tmp;
    const std::string cmd = testing::BinaryDir() + "/tools/kprdata " + args + " >" +
                            tmp.File("out") + " 2>" + tmp.File("err") + " </dev/null";
    const int status = testing::RunWithReadOnlyMount(data_, [&] {
      const int raw = std::system(cmd.c_str());
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : 124;
    });
    if (status == testing::kNoReadOnlyMount) {
      skipped_ = true;
      return {};
    }
    return {status, ReadFileBytes(tmp.File("out")), ReadFileBytes(tmp.File("err"))};
  }

  TempDir root_;
  TempDir out_;  // where reports and backups go
  const std::string data_ = root_.File("data");
  bool skipped_ = false;
};

TEST_P(KprdataReadOnlyTest, ReadingCommandsWorkAndWritingOnesRefuse) {
  const testing::DirSnapshot before = testing::SnapshotDir(data_);
  const std::string range = " --from 2000-01-01 --through 2099-12-31";
  const struct {
    std::string args;
    int status;
    std::string out;  // expected in standard output ("" : anything)
  } reading[] = {
      {"dump " + data_ + " INC5", 0, "recno\tdeleted\tINCACC"},
      {"dump " + data_ + " EXP5 --tag EDate", 0, "recno\tdeleted\tEXPDATE"},
      {"check " + data_, 0, "tables and indexes agree"},
      {"report " + data_ + " general-ledger" + range + " --format txt", 0, "General Ledger"},
      {"report " + data_ + " monthly-profit" + range + " --format pdf --out " +
           out_.File("profit.pdf"),
       0, ""},
      {"backup " + data_ + " " + out_.path(), 0, ""},
  };
  for (const auto& c : reading) {
    SCOPED_TRACE(c.args);
    const Result r = RunReadOnly(c.args);
    if (skipped_) GTEST_SKIP() << "no read-only mount can be made here";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 400);
  }
  EXPECT_FALSE(ReadFileBytes(out_.File("profit.pdf")).empty());
  EXPECT_EQ(ReadFileBytes(out_.File("INC5.bak")), ReadFileBytes(data_ + "/INC5.dbf"));

  const std::string writing[] = {
      "pack " + data_,
      "reindex " + data_,
      "recount " + data_ + " INC5",
      "check " + data_ + " --repair",
      "archive " + data_ + " --from 2025-01-01 --through 2025-01-31",
      "rate-change " + data_ + " --account 1 --from 2025-01-01 --through 2025-12-31 --old 0.5 "
          "--new 0.6",
      "undo " + data_ + " --yes",
      "restore " + data_ + " " + out_.path(),
      "sample " + data_,
  };
  for (const std::string& args : writing) {
    SCOPED_TRACE(args);
    const Result r = RunReadOnly(args);
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string command = args.substr(0, args.find(' '));
    EXPECT_NE(r.err.find(data_ + ": the data directory is read-only"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(command + " would change it, so nothing was done"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(testing::SnapshotDir(data_), before);
}

// A report cannot re-create a missing index in a read-only directory: it
// says which and why, while a dump, which needs no index, still reads.
TEST_P(KprdataReadOnlyTest, ReportRefusesBooksThatNeedMending) {
  ASSERT_EQ(std::remove((data_ + "/EDate.ntx").c_str()), 0);
  const testing::DirSnapshot before = testing::SnapshotDir(data_);
  Result r = RunReadOnly("report " + data_ + " general-ledger --format txt");
  if (skipped_) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(data_ + ": the data directory is read-only and EDate.ntx is missing"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("copy the data directory to a place that can be written"),
            std::string::npos)
      << r.err;
  r = RunReadOnly("dump " + data_ + " EXP5");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing::SnapshotDir(data_), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, KprdataReadOnlyTest,
                         ::testing::Values(ReadOnlyBy::kMount, ReadOnlyBy::kPermissions),
                         [](const auto& info) {
                           return std::string(info.param == ReadOnlyBy::kMount ? "Mount"
                                                                               : "Permissions");
                         });

}  // namespace
}  // namespace kpr
