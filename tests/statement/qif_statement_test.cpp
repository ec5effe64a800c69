/*
 * Checks the QIF reader against whole files: each case parses bytes with a given date order and
 * compares the statement's lines and its problems, each problem carrying a line and a reason but
 * no column. A second group checks that the date order can be found from the D lines alone, then
 * that the text encoding is applied to payees, and last that text without a "!Type:" header is
 * refused. The fixture files come from statement_fixtures.h, and ExpectLines compares the lines
 * read.
 */
#include "statement/qif_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/statement/expected_lines.h"
#include "tests/statement/statement_fixtures.h"

namespace kpr {
namespace {

using testing::ExpectedLine;
using testing::ExpectLines;

// One problem a record reported, by the line it is given at and its reason in UTF-8.
struct ExpectedProblem {
  int line;
  const char* reason;
};

// The cases show amounts in cents, so "-1,250.00" gives -125000 and "0.07" gives 7. A split record
// keeps its T total of -8000, not the splits. Records in the Invst and Memorized sections are left
// out while "Oth L" is read. Each kept line carries the number of its record's first line.
TEST(QifStatementTest, TransactionSectionsGiveTheirLines) {
  const struct {
    const char* name;
    std::string bytes;
    DateOrder order;
    std::vector<ExpectedLine> lines;
    std::vector<ExpectedProblem> problems;
  } cases[] = {
      {"bank", testing::QifBank(), DateOrder::kMdy,
       {{12, "2026-01-05", -125000, "Smith, John", "Rent for January", "1001"},
        {20, "2026-01-07", 250000, "Payroll ACME"},  // N "DEP" is no check number
        {26, "2026-01-31", -8000, "Supermarket"},     // the total, not the splits
        {34, "2026-01-31", 7, "Interest paid", "Interest paid"}},
       {}},
      {"credit card", testing::QifCard(), DateOrder::kDmy,
       {{2, "2026-01-05", -4560, "B\u00E4ckerei"}, {6, "2026-01-20", 2000, "Refund Shop"}},
       {}},
      {"decimal comma", "!Type:Bank\nD31.01.2026\nT-1.234,56\nPMiete\n^\nD1.2.2026\nT5,5\n^\n",
       DateOrder::kDmy,
       {{2, "2026-01-31", -123456, "Miete"}, {6, "2026-02-01", 550, ""}},
       {}},
      {"sections passed over",
       "!Type:Invst\nD1/5'26\nNBuy\nYACME\nT100.00\n^\n!Type:Oth L\nD1/6'26\nT-10.00\nPLoan\n^\n"
       "!Type:Memorized\nD1/7'26\nT-1.00\nPNot a transaction\n^\n",
       DateOrder::kMdy, {{8, "2026-01-06", -1000, "Loan"}}, {}},
      {"records that do not read",
       "!Type:Bank\n"
       "D01/05/2026\nPNo amount\n^\n"
       "T-5.00\nPNo date\n^\n"
       "D02/30/2026\nT1.00\nPBad date\n^\n"
       "D01/06/2026\nT12.345\nPBad amount\n^\n"
       "D01/07/2026\nT-3.00\nPGood\n^\n",
       DateOrder::kMdy, {{16, "2026-01-07", -300, "Good"}},
       {{2, "the record has no amount (T line)"},
        {5, "the record has no date (D line)"},
        {8, "the date \"02/30/2026\" is not a date in the order month/day/year"},
        {13, "the amount \"12.345\" is not an amount"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement statement;
    const Status s = ParseQifStatement(c.bytes, "export.qif", TextEncoding::kUtf8, c.order, &statement);
    // Bad records must not fail the whole parse: they come back as problems beside the lines that
    // did read.
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(statement.format, StatementFormat::kQif);
    ExpectLines(statement, c.lines);
    ASSERT_EQ(statement.problems.size(), c.problems.size());
    for (size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(statement.problems[i].line, c.problems[i].line);
      // QIF problems name a line only, so their column stays 0.
      EXPECT_EQ(statement.problems[i].column, 0);
      EXPECT_EQ(statement.problems[i].reason, QString::fromUtf8(c.problems[i].reason));
    }
  }
}

// Only D lines of transaction sections are weighed. A day above 12 decides between the day-first
// and month-first orders, and a year in front gives year-first.
TEST(QifStatementTest, DateOrderIsDetectedFromTheDateLines) {
  const struct {
    const char* name;
    std::string bytes;
    bool found;
    DateOrder order;
  } cases[] = {
      {"bank", testing::QifBank(), true, DateOrder::kMdy},
      {"credit card", testing::QifCard(), true, DateOrder::kDmy},
      // The account list's and other sections' lines do not count.
      {"only in a skipped section", "!Type:Invst\nD31/01/2026\nT1\n^\n!Type:Bank\nD2026-01-31\nT1\n^\n", true,
       DateOrder::kYmd},
      {"contradicting", "!Type:Bank\nD31/01/2026\nT1\n^\nD01/31/2026\nT1\n^\n", false, DateOrder::kMdy},
      {"no dates", "!Type:Bank\n", false, DateOrder::kMdy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set beforehand so the call has a value to keep; the result is only compared when an order
    // was found.
    DateOrder order = DateOrder::kMdy;
    // "31/01" and "01/31" in one section point to different orders, so nothing is found, and an
    // empty Bank section has no dates to judge.
    EXPECT_EQ(DetectQifDateOrder(c.bytes, TextEncoding::kUtf8, &order), c.found);
    if (c.found) {
      EXPECT_EQ(order, c.order);
    }
  }
}

// With Windows-1252 chosen, byte E9 reads as é and byte 80 as €. The date "1/5'26" uses the
// apostrophe form of a two-digit year and gives 2026-01-05.
TEST(QifStatementTest, EncodingsAreHonoured) {
  Statement statement;
  ASSERT_TRUE(ParseQifStatement("!Type:Bank\nD1/5'26\nT-1.00\nPCaf\xE9 \x80\n^\n", "export.qif",
                                TextEncoding::kCp1252, DateOrder::kMdy, &statement).ok());
  ExpectLines(statement, {{2, "2026-01-05", -100, "Caf\u00E9 \u20AC"}});
}

TEST(QifStatementTest, TextThatIsNoQifIsRefusedNamingTheFile) {
  // Empty text, plain words and a CSV header all lack a "!Type:" header.
  for (const std::string& bytes : {std::string(), std::string("hello\nworld\n"), std::string("Date,Amount\n")}) {
    SCOPED_TRACE(bytes);
    Statement statement;
    const Status s = ParseQifStatement(bytes, "/in/export.qif", TextEncoding::kUtf8, DateOrder::kMdy, &statement);
    ASSERT_FALSE(s.ok());
    // The message starts with the path exactly as it was passed, directories included.
    EXPECT_EQ(s.message(), "/in/export.qif: not a QIF file (no \"!Type:\" header)");
  }
}

}  // namespace
}  // namespace kpr
