/*
 * Tests for ParseCsvStatement, which reads a CSV file's bytes under a CsvLayout into a Statement
 * of dated, signed lines. The layout gives the columns, date order, decimal mark, delimiter and
 * header. Layouts come either from GuessCsvLayout on the same bytes or from a column string read
 * by ParseCsvColumns. A row that cannot be read becomes a problem naming its line, column and
 * reason, while the other rows stay as lines. An unusable layout or a malformed file fails the
 * whole parse, with a message that starts with the file's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/csv_statement.h"
#include "tests/statement/expected_lines.h"
#include "tests/statement/statement_fixtures.h"

namespace kpr {
namespace {

using testing::ExpectedLine;
using testing::ExpectLines;

// Builds a layout from a column string such as "date=1,payee=2,amount=3", with columns numbered
// from 1. A string that does not parse fails the test through EXPECT_TRUE, yet the layout is still
// returned. Only the date order and decimal mark are set beside the columns; delimiter and header
// keep CsvLayout's defaults.
CsvLayout Layout(const char* columns, DateOrder order = DateOrder::kMdy,
                 DecimalMark mark = DecimalMark::kPoint) {
  CsvLayout layout;
  QString error;
  EXPECT_TRUE(ParseCsvColumns(QString::fromUtf8(columns), &layout.columns, &error));
  layout.date_order = order;
  layout.decimal = mark;
  return layout;
}

TEST(CsvStatementTest, EachBanksFileGivesItsLines) {
  std::string latin1 = testing::GermanBankCsv();
  latin1.replace(latin1.find(" \x80"), 2, "");  // no euro sign: Latin-1 has none
  const struct {
    const char* name;
    std::string bytes;
    std::vector<ExpectedLine> lines;
  } cases[] = {
      {"us", testing::UsBankCsv(),
       {{2, "2026-01-05", -125000, "Smith, John", "Rent for January", "1001", "T001"},
        {3, "2026-01-07", 250000, "Payroll ACME", "", "", "T002"},
        {4, "2026-01-09", -1250, "Corner Cafe\nDowntown", "Lunch", "", "T003"},
        {6, "2026-01-31", 7, "Interest paid", "Interest paid", "", "T004"}}},
      {"german, Windows-1252", testing::GermanBankCsv(),
       {{6, "2026-01-02", -450, "Caf\u00E9 M\u00FCller", "Fr\u00FChst\u00FCck 4,50 \u20AC"},
        {7, "2026-01-15", 321000, "Arbeitgeber GmbH", "Gehalt Januar"},
        {8, "2026-01-31", -790, "Bank", "Kontof\u00FChrung"}}},
      {"german, Latin-1", latin1,
       {{6, "2026-01-02", -450, "Caf\u00E9 M\u00FCller", "Fr\u00FChst\u00FCck 4,50"},
        {7, "2026-01-15", 321000, "Arbeitgeber GmbH", "Gehalt Januar"},
        {8, "2026-01-31", -790, "Bank", "Kontof\u00FChrung"}}},
      {"uk, byte order mark", testing::UkBankCsv(),
       {{2, "2026-01-03", -4500, "ELECTRIC CO"},
        {3, "2026-01-04", 1200, "REFUND \u00A312"},
        {4, "2026-01-05", 100, "PAYEE \"Q\""}}},  // both filled: credit minus debit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement statement;
    // The layout is guessed from the very bytes that are parsed, so each case tests the guess as
    // much as the parse. The Latin-1 case shows the text still decodes once the euro sign is gone.
    const Status s = ParseCsvStatement(c.bytes, "bank.csv", GuessCsvLayout(c.bytes, "bank.csv"), &statement);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(statement.format, StatementFormat::kCsv);
    EXPECT_EQ(statement.file, "bank.csv");
    ExpectLines(statement, c.lines);
    EXPECT_TRUE(statement.problems.empty());
  }
}

TEST(CsvStatementTest, RowsThatDoNotReadAreProblemsAndTheOthersStay) {
  const std::string bytes =
      "Date,Payee,Amount\n"
      "01/05/2026,Good One,10.00\n"
      "02/30/2026,Bad Date,5.00\n"
      "01/06/2026,Bad Amount,12.345\n"
      ",,\n"
      "01/07/2026,Short\n"
      "01/08/2026,Good Two,-3.00\n"
      "01/09/2026,No Amount,\n"
      ",No Date,1.00\n";
  Statement statement;
  ASSERT_TRUE(ParseCsvStatement(bytes, "bank.csv", Layout("date=1,payee=2,amount=3"), &statement).ok());
  ExpectLines(statement, {{2, "2026-01-05", 1000, "Good One"}, {7, "2026-01-08", -300, "Good Two"}});
  const struct {
    int line, column;
    const char* reason;
  } problems[] = {
      {3, 1, "the date \"02/30/2026\" is not a date in the order month/day/year"},
      {4, 3, "the amount \"12.345\" is not an amount with a decimal point"},
      {6, 3, "the row has 2 cells, but the amount column is column 3"},
      {8, 3, "the amount is empty"},
      {9, 1, "the date is empty"},
  };
  // Each problem's column is the cell at fault. A row too short for the amount column points at
  // column 3, the column it lacks.
  ASSERT_EQ(statement.problems.size(), std::size(problems));
  for (size_t i = 0; i < std::size(problems); ++i) {
    SCOPED_TRACE(problems[i].reason);
    EXPECT_EQ(statement.problems[i].line, problems[i].line);
    EXPECT_EQ(statement.problems[i].column, problems[i].column);
    EXPECT_EQ(statement.problems[i].reason, QString::fromUtf8(problems[i].reason));
  }
}

TEST(CsvStatementTest, DebitAndCreditColumnsGiveSignedAmounts) {
  const std::string bytes =
      "02.01.2026;4,50;\n"
      "03.01.2026;-4,50;\n"
      "04.01.2026;;1.000,00\n"
      "05.01.2026;10,00;25,00\n"
      "06.01.2026;;\n"
      "07.01.2026;x;\n";
  // The column string names only the date and the two amount columns, so the delimiter and header
  // are set afterwards.
  CsvLayout layout = Layout("date=1,debit=2,credit=3", DateOrder::kDmy, DecimalMark::kComma);
  layout.delimiter = ';';
  // Without a header the first row is a transaction, so lines count from 1.
  layout.header = false;
  Statement statement;
  ASSERT_TRUE(ParseCsvStatement(bytes, "bank.csv", layout, &statement).ok());
  // A debit is money out whatever its sign: 4,50 and -4,50 both give -450 cents. With a decimal
  // comma, 1.000,00 reads the point as grouping and gives 100000. When both columns are filled,
  // credit less debit gives 25,00 - 10,00 = 1500.
  ExpectLines(statement, {{1, "2026-01-02", -450, ""},
                          {2, "2026-01-03", -450, ""},
                          {3, "2026-01-04", 100000, ""},
                          {4, "2026-01-05", 1500, ""}});
  ASSERT_EQ(statement.problems.size(), 2u);
  EXPECT_EQ(statement.problems[0].line, 5);
  // With neither column filled, the problem points at the debit column.
  EXPECT_EQ(statement.problems[0].column, 2);
  EXPECT_EQ(statement.problems[0].reason, QStringLiteral("neither debit nor credit is filled"));
  EXPECT_EQ(statement.problems[1].line, 6);
  EXPECT_EQ(statement.problems[1].reason, QStringLiteral("the amount \"x\" is not an amount with a decimal comma"));
}

TEST(CsvStatementTest, AColumnBeyondTheRowsMakesEveryRowAProblem) {
  Statement statement;
  // The US file's rows have 6 cells, so column 7 fails all 4 of its rows and no line remains, yet
  // the parse itself succeeds.
  ASSERT_TRUE(ParseCsvStatement(testing::UsBankCsv(), "bank.csv", Layout("date=1,payee=2,amount=7"),
                                &statement).ok());
  EXPECT_TRUE(statement.lines.empty());
  ASSERT_EQ(statement.problems.size(), 4u);
  for (const StatementProblem& p : statement.problems) {
    EXPECT_EQ(p.column, 7);
    EXPECT_EQ(p.reason, QStringLiteral("the row has 6 cells, but the amount column is column 7"));
  }
  EXPECT_EQ(statement.problems[2].line, 4);
}

TEST(CsvStatementTest, UnusableLayoutsAndMalformedFilesAreRefusedNamingTheFile) {
  CsvLayout no_date = Layout("date=1,amount=2");
  // A column string cannot leave the date unchosen, so it is zeroed afterwards; 0 stands for no
  // column.
  no_date.columns.date = 0;
  CsvLayout no_amount = Layout("date=1,amount=2");
  no_amount.columns.amount = 0;
  const struct {
    const char* name;
    std::string bytes;
    CsvLayout layout;
    const char* message;
  } cases[] = {
      {"no date column", "01/05/2026,1.00\n", no_date, "/in/bank.csv: no column is chosen for the date"},
      {"no amount column", "01/05/2026,1.00\n", no_amount,
       "/in/bank.csv: no column is chosen for the amount (or debit and credit)"},
      {"unclosed quote", "Date,Amount\n01/05/2026,\"1.00\n", Layout("date=1,amount=2"),
       "/in/bank.csv: line 2, column 2: a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Statement statement;
    // A line is put in beforehand so the final check shows that a refused parse leaves the lines
    // empty.
    statement.lines.resize(1);
    const Status s = ParseCsvStatement(c.bytes, "/in/bank.csv", c.layout, &statement);
    ASSERT_FALSE(s.ok());
    // Each message starts with the full path as passed, then the reason.
    EXPECT_EQ(s.message(), c.message);
    EXPECT_TRUE(statement.lines.empty());
  }
}

}  // namespace
}  // namespace kpr
