/*
 * Tests how bank CSV layouts are described and guessed. ParseCsvColumns turns name=column text
 * into CsvColumns or refuses it with a reason, and CsvColumnsText writes the columns back in one
 * canonical form. GuessCsvLayout proposes a whole layout from a file's bytes and name, and
 * ParseCsvStatement reads the file with a layout, listing rows it cannot take as problems.
 */
#include <gtest/gtest.h>

#include <string>

#include "statement/csv_statement.h"
#include "tests/statement/statement_fixtures.h"

namespace kpr {
namespace {

// Builds expected columns from their text, failing the test with the parser's message if the text
// is refused.
CsvColumns Columns(const char* text) {
  CsvColumns c;
  QString error;
  EXPECT_TRUE(ParseCsvColumns(QString::fromUtf8(text), &c, &error)) << error.toStdString();
  return c;
}

TEST(CsvLayoutTest, ColumnsReadFromTheirTextAndBack) {
  // CsvColumns holds date, payee, memo, check, amount, debit, credit and id in that order, 0
  // meaning unused: " ID=9 , Date = 2, credit=7,debit=6" gives {2, 0, 0, 0, 0, 6, 7, 9}, so names
  // ignore case and spaces, and the canonical text follows that order.
  const struct {
    const char* text;
    CsvColumns columns;
    const char* canonical;
  } cases[] = {
      {"date=1,payee=2,memo=3,check=4,amount=5", {1, 2, 3, 4, 5, 0, 0, 0},
       "date=1,payee=2,memo=3,check=4,amount=5"},
      {" ID=9 , Date = 2, credit=7,debit=6", {2, 0, 0, 0, 0, 6, 7, 9}, "date=2,debit=6,credit=7,id=9"},
      {"amount=1,date=3", {3, 0, 0, 0, 1, 0, 0, 0}, "date=3,amount=1"},
      {"date=1,credit=2", {1, 0, 0, 0, 0, 0, 2, 0}, "date=1,credit=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CsvColumns got;
    QString error;
    ASSERT_TRUE(ParseCsvColumns(QString::fromUtf8(c.text), &got, &error)) << error.toStdString();
    EXPECT_EQ(got, c.columns);
    EXPECT_EQ(CsvColumnsText(got), QString::fromUtf8(c.canonical));
  }
}

TEST(CsvLayoutTest, ColumnsTextThatCannotBeUsedIsRefusedSayingWhy) {
  // Columns count from 1, so "date=0" is refused like a non-number; an empty item, and the wholly
  // empty text, are reported as "".
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"date=1", "no amount, debit or credit column"},
      {"payee=2,amount=3", "no date column"},
      {"date=1,amount=2,debit=3", "neither a debit nor a credit"},
      {"date=1,date=2,amount=3", "the date column is given twice"},
      {"date=1,balance=2,amount=3", "\"balance\" is not a column name"},
      {"date=0,amount=1", "\"date=0\" is not name=column"},
      {"date=x,amount=1", "\"date=x\" is not name=column"},
      {"date=1,,amount=2", "\"\" is not name=column"},
      {"date,amount=2", "\"date\" is not name=column"},
      {"", "\"\" is not name=column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Filling the output with 7s lets the last check prove that a refused text leaves it
    // untouched.
    CsvColumns got{7, 7, 7, 7, 7, 7, 7, 7};
    QString error;
    EXPECT_FALSE(ParseCsvColumns(QString::fromUtf8(c.text), &got, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
    EXPECT_EQ(got, (CsvColumns{7, 7, 7, 7, 7, 7, 7, 7}));
  }
}

TEST(CsvLayoutTest, GuessFindsTheLayoutOfEachBank) {
  const struct {
    const char* name;
    // In the tab-separated case "20/01/2026" can only be day first, which settles kDmy although
    // "05/01/2026" alone could be read either way.
    std::string bytes;
    // skip_lines counts the lines above the header: the two padded preamble lines give 2, and a
    // header of unknown names such as "When,Who,How much" still yields date, payee and amount.
    CsvLayout layout;
  } cases[] = {
      {"us", testing::UsBankCsv(),
       {',', 0, true, DateOrder::kMdy, DecimalMark::kPoint, TextEncoding::kUtf8,
        Columns("date=1,payee=2,memo=3,check=4,amount=5,id=6")}},
      {"german", testing::GermanBankCsv(),
       {';', 4, true, DateOrder::kDmy, DecimalMark::kComma, TextEncoding::kCp1252,
        Columns("date=1,payee=2,memo=3,debit=4,credit=5")}},
      {"uk", testing::UkBankCsv(),
       {',', 0, true, DateOrder::kYmd, DecimalMark::kPoint, TextEncoding::kUtf8,
        Columns("date=1,payee=3,debit=4,credit=5")}},
      {"no header, tabs, Latin-1",
       "05/01/2026\tCaf\xE9\t-4.50\t17\n"
       "20/01/2026\tShop\t12.00\t18\n",
       {'\t', 0, false, DateOrder::kDmy, DecimalMark::kPoint, TextEncoding::kLatin1,
        Columns("date=1,payee=2,amount=3")}},
      {"a preamble padded to the table's width",
       "Account Name:,Everyday Checking,,\n"
       "Account Number:,XXXX1234,,\n"
       "Date,Description,Amount,Balance\n"
       "01/02/2026,Coffee,-3.50,100.00\n"
       "01/03/2026,Salary,\"1,000.00\",\"1,100.00\"\n",
       {',', 2, true, DateOrder::kMdy, DecimalMark::kPoint, TextEncoding::kUtf8,
        Columns("date=1,payee=2,amount=3")}},
      {"a padded preamble above a header of unknown names",
       "Statement,,\nPeriod: January,,\nWhen,Who,How much\n13/01/2026,A,1.00\n14/01/2026,B,2.00\n",
       {',', 2, true, DateOrder::kDmy, DecimalMark::kPoint, TextEncoding::kUtf8,
        Columns("date=1,payee=2,amount=3")}},
      {"pipes, amount in a unit column",
       "Posted | Payee | Amount (EUR)\n2026-01-02|A|1.234,50\n2026-01-03|B|-2,00\n",
       {'|', 0, true, DateOrder::kYmd, DecimalMark::kComma, TextEncoding::kUtf8,
        Columns("date=1,payee=2,amount=3")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvLayout got = GuessCsvLayout(c.bytes, "bank.csv");
    EXPECT_EQ(got.delimiter, c.layout.delimiter);
    EXPECT_EQ(got.skip_lines, c.layout.skip_lines);
    EXPECT_EQ(got.header, c.layout.header);
    EXPECT_EQ(got.date_order, c.layout.date_order);
    EXPECT_EQ(got.decimal, c.layout.decimal);
    EXPECT_EQ(got.encoding, c.layout.encoding);
    // Columns are compared through their canonical text, which names each column the guess chose.
    EXPECT_EQ(CsvColumnsText(got.columns), CsvColumnsText(c.layout.columns));
  }
}

TEST(CsvLayoutTest, GuessOfAFileWithoutColumnsLeavesThemUnchosen) {
  // An empty file and a single line of plain text both leave the columns equal to a default
  // CsvColumns, none chosen.
  for (const std::string& bytes : {std::string(), std::string("just one line of text\n")}) {
    const CsvLayout got = GuessCsvLayout(bytes, "bank.csv");
    EXPECT_EQ(got.columns, CsvColumns());
  }
}


// A US bank's "Posted Date" header, and a data row whose date cannot be:
// the column is still found, and the row is listed as a problem.
TEST(CsvLayoutTest, GuessFindsTheDateColumnDespiteABadDate) {
  const struct {
    const char* name;
    std::string csv;
  } cases[] = {
      {"header", "Posted Date,Payee,Amount\n01/05/2026,A,1.00\n01/06/2026,B,-2.00\n"},
      {"data", "x,y,z\n01/05/2026,A,1.00\n02/30/2026,B,-2.00\n" + std::string() +
                   [] {
                     std::string rows;
                     // Days run 10 + d % 10, from 11 up to 19 and then 10, so each row is a valid
                     // month-first date beside the one impossible 02/30.
                     for (int d = 1; d <= 20; ++d) rows += "01/" + std::to_string(10 + d % 10) + "/2026,C,3.00\n";
                     return rows;
                   }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvLayout layout = GuessCsvLayout(c.csv, "bank.csv");
    EXPECT_EQ(layout.columns.date, 1);
    Statement st;
    // The bad date does not fail the parse: it becomes one entry in problems, and the header case
    // has none.
    ASSERT_TRUE(ParseCsvStatement(c.csv, "bank.csv", layout, &st).ok());
    EXPECT_EQ(st.problems.size(), std::string(c.name) == "data" ? 1u : 0u);
  }
  // An amount column and debit/credit columns at once cannot both hold.
  CsvLayout both;
  both.columns.date = 1;
  // Setting amount together with debit gives a layout that contradicts itself, which the parse
  // refuses as an invalid argument.
  both.columns.amount = 3;
  both.columns.debit = 2;
  Statement st;
  EXPECT_TRUE(ParseCsvStatement(cases[0].csv, "bank.csv", both, &st).IsInvalidArgument());
}

}  // namespace
}  // namespace kpr
