/*
 * Tests ReadStatement on fixture files written to a temporary directory. Each file must be
 * detected as its format and read to the expected count of lines, with no problems and its bytes
 * unchanged. Options the caller gives override the detected date order, format, CSV layout and
 * encoding. A missing or mismatched file returns an error naming its path. Switching the process
 * locale between C and German must leave dates, amounts, payees and line numbers the same.
 */
#include "statement/statement_reader.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <string>
#include <vector>

#include "tests/statement/expected_lines.h"
#include "tests/statement/statement_fixtures.h"
#include "tests/support/temp_dir.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

using testing::ExpectedLine;
using testing::ExpectLines;

// One fixture statement: the name it is written under, its bytes, the format the reader must
// report and how many statement lines it must yield. Names matter to detection: "Bank Export.QIF"
// has an upper-case extension and card.txt holds QIF under a .txt name, yet both must come out as
// QIF.
struct StatementFile {
  const char* name;
  std::string bytes;
  StatementFormat format;
  size_t lines;
};

std::vector<StatementFile> AllFiles() {
  return {
      {"us.csv", testing::UsBankCsv(), StatementFormat::kCsv, 4},
      {"german.csv", testing::GermanBankCsv(), StatementFormat::kCsv, 3},
      {"uk.csv", testing::UkBankCsv(), StatementFormat::kCsv, 3},
      {"bank.ofx", testing::Ofx102(), StatementFormat::kOfx, 4},
      {"card.ofx", testing::Ofx2Xml(), StatementFormat::kOfx, 2},
      {"bank.qfx", testing::Qfx(), StatementFormat::kQfx, 2},
      {"Bank Export.QIF", testing::QifBank(), StatementFormat::kQif, 4},
      {"card.txt", testing::QifCard(), StatementFormat::kQif, 2},
  };
}

class StatementReaderTest : public ::testing::Test {
 protected:
  // Returns the full path inside the fixture's directory, which the tests compare against
  // statement.file and look for in error messages.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    testing::WriteFileBytes(path, bytes);
    return path;
  }

  testing::TempDir dir_;
};

TEST_F(StatementReaderTest, EveryFormatIsDetectedAndRead) {
  for (const StatementFile& f : AllFiles()) {
    SCOPED_TRACE(f.name);
    const std::string path = Write(f.name, f.bytes);
    Statement statement;
    // Default StatementOptions, so the format, date order and encoding checked below are what
    // detection alone chose.
    const Status s = ReadStatement(path, StatementOptions(), &statement);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(statement.format, f.format);
    EXPECT_EQ(statement.file, path);
    EXPECT_EQ(statement.lines.size(), f.lines);
    EXPECT_TRUE(statement.problems.empty());
    // The files are only read.
    EXPECT_EQ(testing::ReadFileBytes(path), f.bytes);
  }
}

TEST_F(StatementReaderTest, OptionsReplaceWhatWouldBeDetected) {
  const std::string us = Write("us.csv", testing::UsBankCsv());
  const std::string qif_as_text = Write("card.txt", testing::QifCard());
  const std::string german = Write("german.csv", testing::GermanBankCsv());

  // Forcing day-first on the US file overrides the month-first order its dates would otherwise be
  // read in.
  StatementOptions day_first;
  day_first.date_order = DateOrder::kDmy;
  Statement statement;
  ASSERT_TRUE(ReadStatement(us, day_first, &statement).ok());
  // 01/05 and 01/07 read as May and July; 01/09 as September; 01/31 not at all.
  ExpectLines(statement, {{2, "2026-05-01", -125000, "Smith, John", "Rent for January", "1001", "T001"},
                          {3, "2026-07-01", 250000, "Payroll ACME", "", "", "T002"},
                          {4, "2026-09-01", -1250, "Corner Cafe\nDowntown", "Lunch", "", "T003"}});
  // The unreadable date is kept as a problem carrying its file line number rather than being
  // dropped.
  ASSERT_EQ(statement.problems.size(), 1u);
  EXPECT_EQ(statement.problems[0].line, 6);

  StatementOptions month_first;
  month_first.date_order = DateOrder::kMdy;
  // The card file under its .txt name with month-first forced: one of its two lines reads and the
  // other becomes the only problem.
  ASSERT_TRUE(ReadStatement(qif_as_text, month_first, &statement).ok());
  ExpectLines(statement, {{2, "2026-05-01", -4560, "B\u00E4ckerei"}});
  ASSERT_EQ(statement.problems.size(), 1u);  // 20/01/2026 is no month/day/year date

  // statement is reused from the previous read, and the checks below show that each call replaces
  // its lines and problems rather than adding to them.
  StatementOptions as_csv;
  as_csv.format = StatementFormat::kCsv;
  as_csv.csv = CsvLayout();
  QString error;
  // Column 1 is the date and column 2 the amount. No header line is expected, so the first line is
  // read as data too.
  ASSERT_TRUE(ParseCsvColumns(QStringLiteral("date=1,amount=2"), &as_csv.csv->columns, &error));
  as_csv.csv->header = false;
  // The layout given is used as it stands: one cell per line, nothing reads.
  ASSERT_TRUE(ReadStatement(qif_as_text, as_csv, &statement).ok());
  EXPECT_EQ(statement.format, StatementFormat::kCsv);
  EXPECT_TRUE(statement.lines.empty());
  EXPECT_EQ(statement.problems.size(), 8u);

  // Latin-1 maps each byte to the code point of the same value, so the memo keeps U+0080 where
  // Windows-1252 would give the euro sign.
  StatementOptions latin1;
  latin1.encoding = TextEncoding::kLatin1;
  ASSERT_TRUE(ReadStatement(german, latin1, &statement).ok());
  ASSERT_EQ(statement.lines.size(), 3u);
  EXPECT_EQ(statement.lines[0].memo, QString::fromUtf8("Fr\u00FChst\u00FCck 4,50 \u0080"));
}

TEST_F(StatementReaderTest, AFileThatCannotBeReadIsRefusedNamingIt) {
  Statement statement;
  const Status missing = ReadStatement(dir_.File("none.csv"), StatementOptions(), &statement);
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_NE(missing.message().find(dir_.File("none.csv")), std::string::npos);
  const std::string not_ofx = Write("statement.ofx", "Date,Amount\n");
  const Status s = ReadStatement(not_ofx, StatementOptions(), &statement);
  ASSERT_FALSE(s.ok());
  // rfind with a start position of 0 is a starts-with test: the message must begin with the path
  // and a colon.
  EXPECT_EQ(s.message().rfind(not_ofx + ": ", 0), 0u) << s.message();
}

// Sets the C library's and Qt's locale for the scope.
class ScopedLocale {
 public:
  // The name setlocale returns is copied into old_ at once, because the C library may overwrite
  // that buffer on the next setlocale call.
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, name);  // may be missing on the machine; Qt's still changes
    // Qt gets the part of the name before the first dot, e.g. "de_DE.UTF-8" gives "de_DE".
    // LocaleFormats is then set from that new default.
    QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    LocaleFormats::SetForTesting(QLocale());
  }
  // Restores the saved C locale, but puts Qt back to the C locale and LocaleFormats back to its
  // normal state, not to whatever they held before.
  ~ScopedLocale() {
    std::setlocale(LC_ALL, old_.c_str());
    QLocale::setDefault(QLocale::c());
    LocaleFormats::ResetForTesting();
  }

 private:
  std::string old_;
};

// Each file is read once under C and once under German, which writes numbers with a decimal comma.
// Date, amount, payee and line number must match line by line.
TEST_F(StatementReaderTest, TheLocaleChangesNothing) {
  for (const StatementFile& f : AllFiles()) {
    SCOPED_TRACE(f.name);
    const std::string path = Write(f.name, f.bytes);
    Statement plain, german;
    {
      // Each ScopedLocale lives in its own block, so the locale is restored before the next read
      // and before the comparison.
      ScopedLocale c("C");
      ASSERT_TRUE(ReadStatement(path, StatementOptions(), &plain).ok());
    }
    {
      ScopedLocale de("de_DE.UTF-8");
      ASSERT_TRUE(ReadStatement(path, StatementOptions(), &german).ok());
    }
    ASSERT_EQ(german.lines.size(), plain.lines.size());
    for (size_t i = 0; i < plain.lines.size(); ++i) {
      EXPECT_EQ(german.lines[i].date, plain.lines[i].date);
      EXPECT_EQ(german.lines[i].amount, plain.lines[i].amount);
      EXPECT_EQ(german.lines[i].payee, plain.lines[i].payee);
      EXPECT_EQ(german.lines[i].line, plain.lines[i].line);
    }
  }
}

}  // namespace
}  // namespace kpr
