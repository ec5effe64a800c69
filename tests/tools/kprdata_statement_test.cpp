// kprdata import-statement and rules, run as a separate process: the
// preview on standard output, the import, the refusals (exit status 2,
// nothing changed) and the saved profile.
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

struct CommandRun {
  int status = -1;
  std::string out, err;
};

CommandRun Kprdata(const std::string& args) {
  TempDir tmp;
  const std::string cmd = testing::BinaryDir() + "/tools/kprdata " + args + " >" + tmp.File("out") +
                          " 2>" + tmp.File("err");
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(tmp.File("out")),
          ReadFileBytes(tmp.File("err"))};
}

// A German bank's export: a preamble, semicolons, day-first dates, decimal
// commas, Windows-1252 text.
const char kGermanCsv[] =
    "Kontoauszug;Girokonto\n"
    "Zeitraum;01.03.2026 - 31.03.2026\n"
    "\n"
    "Buchungstag;Verwendungszweck;Betrag\n"
    "02.03.2026;B\xfcrobedarf M\xfcller;-45,99\n"
    "05.03.2026;Kunde Schmidt;1.250,00\n";

TEST(KprdataStatementTest, PreviewsImportsAndKnowsTheStatementAgain) {
  TempDir root;
  const std::string data = root.File("books"), csv = root.File("bank.csv");
  ASSERT_EQ(Kprdata("sample " + data).status, 0);
  WriteFileBytes(csv, kGermanCsv);
  // The rules are saved before any import, so the dry run that follows already applies them.
  CommandRun r = Kprdata("rules " + data + " add --contains mueller --kind expense --account 20 --name Supplies");
  // "ü" folds to "u", not "ue": the rule does not take the line.
  ASSERT_EQ(r.status, 0) << r.err;
  r = Kprdata("rules " + data + " add --starts-with 'b\xc3\xbcro' --kind expense --account 20 --name Office");
  ASSERT_EQ(r.status, 0) << r.err;

  // Kept so the dry run and the refused import can be shown to leave INC5 byte for byte as it was.
  const std::string inc_before = ReadFileBytes(data + "/INC5.dbf");
  // This is still a dry run, but --save-profile stores the way this file was read, under the name
  // Sparkasse.
  r = Kprdata("import-statement " + data + " " + csv + " --dry-run --save-profile Sparkasse");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Day-first 02.03.2026 comes out as 2026-03-02. -45,99 becomes -45.99 and 1.250,00 becomes
  // 1250.00. The negative line is an expense that the Office rule gives account 20. The positive
  // one is income with no account (0), so its status is "needs account".
  EXPECT_EQ(r.out,
            "status\tdate\tamount\tkind\taccount\tfolder\tpayee\treason\n"
            "new\t2026-03-02\t-45.99\texpense\t20\t1\tB\xc3\xbcrobedarf M\xc3\xbcller\trule Office\n"
            "needs account\t2026-03-05\t1250.00\tincome\t0\t1\tKunde Schmidt\t\n");
  EXPECT_EQ(ReadFileBytes(data + "/INC5.dbf"), inc_before);

  // Without an account for every line nothing is imported.
  r = Kprdata("import-statement " + data + " " + csv);
  // A line without an account refuses the whole import with status 2, and INC5 stays unchanged.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("1 line needs an account"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(data + "/INC5.dbf"), inc_before);

  // The saved profile reads the file as the guess did.
  r = Kprdata("import-statement " + data + " " + csv + " --profile sparkasse --default-account 2 --folder 2");
  // The profile was saved as Sparkasse and is asked for as sparkasse, so its lookup ignores case.
  // --default-account 2 gives the income line its account, so both lines import.
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary follows the preview after a blank line.
  EXPECT_NE(r.out.find("\n\n1 income and 1 expense records were added.\n"), std::string::npos) << r.out;
  // Read again with no profile, both lines are found already booked and are marked duplicate.
  r = Kprdata("import-statement " + data + " " + csv + " --dry-run --default-account 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("duplicate\t2026-03-02"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("duplicate\t2026-03-05"), std::string::npos) << r.out;
  EXPECT_EQ(Kprdata("check " + data).status, 0);

  // The import is the last change, so undo reverses it and names it.
  r = Kprdata("undo " + data + " --yes");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("statement import"), std::string::npos) << r.out;
}

TEST(KprdataStatementTest, BadInputIsExitTwoAndChangesNothing) {
  TempDir root;
  const std::string data = root.File("books"), csv = root.File("bank.csv"), qif = root.File("card.qif");
  ASSERT_EQ(Kprdata("sample " + data).status, 0);
  WriteFileBytes(csv, "Date,Payee,Amount\n01/02/2026,\"Unclosed,1.00\n");
  // A valid one-line card statement. The option cases fail on it, and it is imported for real at
  // the end.
  WriteFileBytes(qif, "!Type:CCard\nD01/02/2026\nT-5.00\nPShop\n^\n");
  const std::string before = ReadFileBytes(data + "/EXP5.dbf");
  struct Case {
    std::string args;
    const char* said;
  };
  // Every case expects status 2 and its message on standard error. The checks after the loop show
  // that no case wrote a record or a rule.
  const Case cases[] = {
      {"import-statement " + data + " " + csv, "line 2, column 2"},
      {"import-statement " + data + " " + root.File("missing.csv"), "missing.csv"},
      {"import-statement " + data + " " + qif + " --columns date=1,amount=2", "for CSV files only"},
      {"import-statement " + data + " " + qif + " --folder 99", "no folder 99"},
      {"import-statement " + data + " " + qif + " --default-expense-account 5", "no expense account 5"},
      {"import-statement " + data + " " + qif + " --format xls", "--format needs csv, ofx, qfx or qif"},
      {"import-statement " + data + " " + qif + " --dry-run --dry-run", "given twice"},
      {"import-statement " + data + " " + qif + " --profile Nobody", "for CSV files only"},
      {"rules " + data + " add --pattern '(' --kind expense --account 10", "not a valid regular expression"},
      {"rules " + data + " add --contains x --kind expense --account 11", "no expense account 11"},
      {"rules " + data + " add --contains x --account 10", "--kind income or --kind expense"},
      {"rules " + data + " add --contains x --kind income --account 1 --min -3", "--min needs an amount"},
      {"rules " + data + " remove 7", "no rule at record '7'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun r = Kprdata(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFileBytes(data + "/EXP5.dbf"), before);
  // No rule was ever added in this test, so the rules table reads back empty after the refused
  // rules commands.
  EXPECT_EQ(ReadFileBytes(data + "/STMRULE.dbf"), "");
  // The QIF itself imports, with a default account.
  const CommandRun r = Kprdata("import-statement " + data + " " + qif + " --default-expense-account 10");
  // The QIF's only line carries T-5.00, a negative amount, so it is added as one expense to
  // account 10.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0 income and 1 expense records were added."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kpr
