/*
 * Tests for ReadCsvRows, which turns a file's bytes into rows of cells under a given delimiter and
 * encoding. Each row is tagged with the file line it starts on. The cases cover quoting, blank
 * lines, line-break styles, trimming and decoding. An overload takes a count of leading lines to
 * pass over unread. A malformed file gives a Corruption status whose message names file, line and
 * column, and the output vector is left empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/csv_statement.h"

namespace kpr {
namespace {

// One wanted row: the line it starts on, counted from 1, and its cells as UTF-8 text, which is
// converted with QString::fromUtf8 before comparing.
struct ExpectedRow {
  int line;
  std::vector<const char*> cells;
};

// The row counts are asserted before the index loop so it never reads past either vector, and a
// cell-count mismatch stops that row the same way.
void ExpectRows(const std::vector<CsvRow>& rows, const std::vector<ExpectedRow>& expected) {
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(rows[i].line, expected[i].line);
    ASSERT_EQ(rows[i].cells.size(), expected[i].cells.size());
    for (size_t j = 0; j < rows[i].cells.size(); ++j) {
      EXPECT_EQ(rows[i].cells[j], QString::fromUtf8(expected[i].cells[j])) << "cell " << j;
    }
  }
}

TEST(CsvRowsTest, RowsKeepTheLineTheyStartOn) {
  const struct {
    const char* name;
    std::string bytes;
    char delimiter;
    TextEncoding encoding;
    std::vector<ExpectedRow> rows;
  } cases[] = {
      {"quoted comma and line break",
       "Date,Payee,Amount\n01/05/2026,\"Smith, John\",-1.00\n01/06/2026,\"Corner Cafe\nDowntown\",2\n"
       "01/07/2026,\"He said \"\"hi\"\"\",3\n",
       ',', TextEncoding::kUtf8,
       {{1, {"Date", "Payee", "Amount"}},
        {2, {"01/05/2026", "Smith, John", "-1.00"}},
        {3, {"01/06/2026", "Corner Cafe\nDowntown", "2"}},
        {5, {"01/07/2026", "He said \"hi\"", "3"}}}},
      {"blank lines and CRLF, no final line break",
       "\r\na;b\r\n\r\n  \r\n\"x\r\n\r\ny\";z",
       ';', TextEncoding::kUtf8,
       {{2, {"a", "b"}}, {5, {"x\r\n\r\ny", "z"}}}},
      {"a quoted cell starting the row on an earlier line",
       "h1,h2\n\"multi\nline\",v\n",
       ',', TextEncoding::kUtf8,
       {{1, {"h1", "h2"}}, {2, {"multi\nline", "v"}}}},
      {"lone carriage returns",
       "a,b\rc,d\r",
       ',', TextEncoding::kUtf8,
       {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"tabs with empty cells, blanks trimmed",
       "a\t\tc\n \tb \t\n",
       '\t', TextEncoding::kUtf8,
       {{1, {"a", "", "c"}}, {2, {"", "b", ""}}}},
      {"byte order mark and Windows-1252",
       "\xEF\xBB\xBF" "Datum|Betrag\n02.01.2026|4,50 \x80\n",
       '|', TextEncoding::kCp1252,
       {{1, {"Datum", "Betrag"}}, {2, {"02.01.2026", "4,50 \u20AC"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CsvRow> rows;
    // The name given here is what error messages start with, as the malformed-file cases show.
    const Status s = ReadCsvRows(c.bytes, "bank.csv", c.delimiter, c.encoding, &rows);
    ASSERT_TRUE(s.ok()) << s.ToString();
    ExpectRows(rows, c.rows);
  }
}

TEST(CsvRowsTest, SkippedLinesAreNotReadAsCsv) {
  // A preamble with a stray quote would spoil the whole file if it were read.
  const std::string bytes = "Statement for \"Main account\n\nDate,Amount\n01/05/2026,1.00\n";
  std::vector<CsvRow> rows;
  ASSERT_TRUE(ReadCsvRows(bytes, "bank.csv", ',', TextEncoding::kUtf8, 2, &rows).ok());
  ExpectRows(rows, {{3, {"Date", "Amount"}}, {4, {"01/05/2026", "1.00"}}});
  // Read from the first line, the unmatched quote in the preamble fails the whole read.
  EXPECT_FALSE(ReadCsvRows(bytes, "bank.csv", ',', TextEncoding::kUtf8, &rows).ok());
}

TEST(CsvRowsTest, MalformedFilesAreRefusedNamingLineAndColumn) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"unclosed quote", "a,b\nc,\"d\n",
       "bank.csv: line 2, column 2: a quoted field is not closed"},
      {"unclosed quote opened lines above the end", "x,y,z\n1,\"ab\ncd\",\"open\n\nmore\n",
       "bank.csv: line 3, column 3: a quoted field is not closed"},
      {"quote inside an unquoted cell", "Date,Payee\n01/05/2026,Joe \"JJ\" Smith\n",
       "bank.csv: line 2, column 2: a quote in the middle of an unquoted field"},
      {"text after the closing quote", "a,b,c\n1,2,\"three\"x\n",
       "bank.csv: line 2, column 3: text follows the closing quote of a field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector starts non-empty so the last check shows that a failed read clears it, not merely
    // that it adds nothing.
    std::vector<CsvRow> rows = {CsvRow{}};
    const Status s = ReadCsvRows(c.bytes, "bank.csv", ',', TextEncoding::kUtf8, &rows);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.IsCorruption());
    EXPECT_EQ(s.message(), c.message);
    EXPECT_TRUE(rows.empty());
  }
}

}  // namespace
}  // namespace kpr
