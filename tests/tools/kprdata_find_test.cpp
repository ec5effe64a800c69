// kprdata find, run as a separate process on the search's small book: the
// records as TSV in date order whatever the locale, exit status 1 when
// nothing is found and 2 for bad input (before the books are opened).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/data_dir.h"
#include "tests/support/find_book.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// Whatever env holds is put before the command as shell variable assignments, so it applies only
// to this one run; with env empty the leading space is harmless. The args go through the shell
// unquoted, so quotes inside an option (as in the capitalised --text case) are read by the shell.
CommandRun Kprdata(const std::string& args, const std::string& env = "") {
  TempDir tmp;
  const std::string cmd = env + " " + testing::BinaryDir() + "/tools/kprdata " + args + " >" +
                          tmp.File("out") + " 2>" + tmp.File("err");
  const int raw = std::system(cmd.c_str());
  // A run ended by a signal gives -1, so it can never pass for an expected 0, 1 or 2.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(tmp.File("out")), ReadFileBytes(tmp.File("err"))};
}

// Printed first even when nothing is found: NothingFoundIsExitOne expects exactly this line on
// standard output.
const char kHeading[] = "record\tkind\tdate\taccount\tfolder\tcheck\tamount\ttext\n";

// What kprdata prints for these lines found.
std::string Printed(const std::string& lines) { return kHeading + lines; }

class KprdataFindTest : public ::testing::Test {
 protected:
  // Each test gets new books in its own TempDir, so no test sees records another one wrote.
  void SetUp() override {
    // create_directory returns false for a directory that already exists, so this also proves the
    // books start from nothing.
    ASSERT_TRUE(std::filesystem::create_directory(books_));
    testing::CreateDataDir(books_);
    testing::ScriptedUi ui;
    // The store exists only inside SetUp and goes out of scope before any kprdata process runs on
    // the books.
    DataStore store(books_, &ui);
    testing::FillFindBook(store);
  }

  // Must stay declared before books_: members are built in declaration order, and books_ is built
  // from dir_.File.
  TempDir dir_;
  const std::string books_ = dir_.File("books");
};

TEST_F(KprdataFindTest, PrintsTheRecordsFoundInDateOrder) {
  // The cases pin the order: in the --from/--through case, on one date the income comes before the
  // expense. In the --kind income --folder 2 case, the record with no date comes before every
  // dated one.
  const struct {
    const char* options;
    const char* lines;  // after the heading
  } cases[] = {
      {"--text cafe",
       "1\tincome\t2025-03-01\t1\t1\t\t100.00\tCaf\xc3\xa9 M\xc3\xbcller\n"
       "1\texpense\t2025-03-02\t10\t1\t1001\t100.00\tM\xc3\xbcller & S\xc3\xb6hne\n"},
      {"--text 'M\xc3\x9cLLER S\xc3\x96HNE'",
       "1\texpense\t2025-03-02\t10\t1\t1001\t100.00\tM\xc3\xbcller & S\xc3\xb6hne\n"},
      {"--amount 100",
       "1\tincome\t2025-03-01\t1\t1\t\t100.00\tCaf\xc3\xa9 M\xc3\xbcller\n"
       "1\texpense\t2025-03-02\t10\t1\t1001\t100.00\tM\xc3\xbcller & S\xc3\xb6hne\n"},
      {"--min 99.99 --max 100.00 --archived",
       "1\tincome\t2025-03-01\t1\t1\t\t100.00\tCaf\xc3\xa9 M\xc3\xbcller\n"
       "1\texpense\t2025-03-02\t10\t1\t1001\t100.00\tM\xc3\xbcller & S\xc3\xb6hne\n"
       "3\tincome\t2025-04-01\t1\t1\t\t99.99\tCAFE MULLER INC\n"},
      {"--max -0.01", "5\texpense\t2025-02-28\t10\t2\t\t-20.00\tRefund\n"},
      {"--from 2025-03-31 --through 2025-03-31",
       "6\tincome\t2025-03-31\t1\t2\t\t100.01\tInterest\n"
       "2\texpense\t2025-03-31\t20\t2\t\t45.99\tStaples\n"},
      {"--kind income --folder 2",
       "5\tincome\t\t2\t2\t\t10.00\tNo date\n"
       "2\tincome\t2025-03-15\t2\t2\t\t250.50\tInvoice 17\n"
       "6\tincome\t2025-03-31\t1\t2\t\t100.01\tInterest\n"},
      {"--account 10 --kind expense --through 2025-03-01", "5\texpense\t2025-02-28\t10\t2\t\t-20.00\tRefund\n"},
      {"--check 1002 --archived", "3\texpense\t2025-04-01\t10\t1\t1002\t950.00\tDockside\n"},
      {"--text toner --kind both", "2\texpense\t2025-03-31\t20\t2\t\t45.99\tStaples\n"},
  };
  // Bounds are inclusive and may be negative: --max -0.01 takes only the one record with a
  // negative amount. --min 99.99 --max 100.00 with --archived also takes record 3 at 99.99.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const CommandRun r = Kprdata("find " + books_ + " " + c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Printed(c.lines));
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(KprdataFindTest, TheSameInAGermanLocale) {
  const std::string env = "LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8";
  // The German locale would write 45,99; the option is still read with a point and the amount
  // still printed as 45.99.
  const CommandRun r = Kprdata("find " + books_ + " --min 45.99 --max 45.99", env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Printed("2\texpense\t2025-03-31\t20\t2\t\t45.99\tStaples\n"));
}

TEST_F(KprdataFindTest, NothingFoundIsExitOne) {
  // Each of these options is valid but matches no record, so only the heading is printed.
  for (const char* options : {"--text zebra", "--check 1003", "--account 10 --kind income"}) {
    SCOPED_TRACE(options);
    const CommandRun r = Kprdata("find " + books_ + " " + options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, kHeading);
    EXPECT_EQ(r.err, "");
  }
}

// Exit 2 with nothing on standard output: the options are refused before any heading is written.
TEST_F(KprdataFindTest, BadInputIsExitTwoAndOpensNothing) {
  const struct {
    std::string args;
    const char* said;
  } cases[] = {
      {"find", "find needs DIR"},
      {"find " + books_ + " --from 2025-02-30", "--from needs a date YYYY-MM-DD"},
      {"find " + books_ + " --through yesterday", "--through needs a date"},
      {"find " + books_ + " --from 2025-04-01 --through 2025-03-01", "the dates end (2025-03-01)"},
      {"find " + books_ + " --amount 1O", "--amount needs an amount"},
      {"find " + books_ + " --amount 5 --min 4", "not both"},
      {"find " + books_ + " --min 5 --max 4", "the amounts end (4.00)"},
      {"find " + books_ + " --account 0", "--account needs a whole number from 1 to 9999"},
      {"find " + books_ + " --folder x", "--folder needs a whole number"},
      {"find " + books_ + " --check -3", "--check needs a whole number"},
      {"find " + books_ + " --kind all", "--kind needs income, expense or both"},
      {"find " + books_ + " --text", "--text needs a value"},
      {"find " + books_ + " --archived yes", "unexpected 'yes'"},
      {"find " + books_ + " --colour red", "unknown option --colour"},
      {"find " + books_ + " --text a --text b", "given twice"},
      // Checked before the books are opened: a directory without them says
      // only what is wrong with the options.
      {"find " + dir_.File("nowhere") + " --kind all", "--kind needs"},
  };
  // Each case must fail with status 2 and its own message on standard error. The last case names a
  // directory that does not exist, and it still gets the option error rather than a complaint
  // about the books.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun r = Kprdata(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(KprdataFindTest, BooksThatCannotBeOpenedAreExitOneNamingWhy) {
  // The options are valid here, so the missing books are found. That is status 1, not 2, and the
  // error names the path.
  const CommandRun r = Kprdata("find " + dir_.File("nowhere") + " --text cafe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(KprdataFindTest, TheUsageNamesFind) {
  // The usage must list find among the commands.
  const CommandRun r = Kprdata("--help");
  EXPECT_NE(r.out.find("kprdata find DIR [--text TEXT]"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kpr
