/*
 * Tests for ParseOfxStatement, which reads an OFX or QFX file from disk into a Statement, and for
 * the scanning helpers OfxDate and DecodeOfxEntities. Each test writes its bytes into a temporary
 * directory and parses that path, so the statement's file is the path and error messages start
 * with it. The cases cover SGML and XML files, two accounts in one file, dates under many time
 * zones, amounts and ids taken as written, a transaction without a date, parsing without output,
 * and investment statements, of which only the cash lines are kept.
 */
#include "statement/ofx_statement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "statement/ofx_transaction_scan.h"
#include "tests/statement/expected_lines.h"
#include "tests/statement/statement_fixtures.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::ExpectedLine;
using testing::ExpectLines;

// Sets the process's time zone for the scope, putting the old one back.
class ScopedTimeZone {
 public:
  // Any earlier TZ value is kept for the destructor, and tzset makes the C library take up the new
  // zone at once.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // TZ is unset when it had no value before, so the process goes back to its own zone instead of
  // one set explicitly.
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set on entry.
  std::optional<std::string> old_;
};

class OfxStatementTest : public ::testing::Test {
 protected:
  // Writes the bytes under the name in the test's directory and returns the full path, which later
  // checks compare with the statement's file and messages.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    testing::WriteFileBytes(path, bytes);
    return path;
  }

  testing::TempDir dir_;
};

// The lines of testing::Ofx102(), shared by the tests that parse it or a small edit of it. Each
// carries the file line its transaction is written on, its amount in cents and the statement's
// ACCTID.
const std::vector<ExpectedLine> kOfx102Lines = {
    {18, "2026-01-31", -1234, "Caf\u00E9 & Co", "Lunch", "1001", "A1", "1234567890"},
    {27, "2026-01-31", 150000, "Payroll", "", "", "A2", "1234567890"},
    {28, "2026-01-15", 10, "Interest", "Interest", "", "A3", "1234567890"},
    {31, "2026-01-31", -123456789, "Big one", "", "", "A4", "1234567890"},
};

TEST_F(OfxStatementTest, EachKindOfFileGivesItsLines) {
  const struct {
    const char* name;
    std::string bytes;
    StatementFormat format;
    std::vector<ExpectedLine> lines;
  } cases[] = {
      {"bank.ofx", testing::Ofx102(), StatementFormat::kOfx, kOfx102Lines},
      {"card.ofx", testing::Ofx2Xml(), StatementFormat::kOfx,
       {{14, "2026-01-05", -4560, "B\u00E4ckerei M\u00FCller", "Card 4444", "", "CC-1", "4111222233334444"},
        {22, "2026-01-20", 2000, "Refund Shop", "", "", "CC-2", "4111222233334444"}}},
      {"bank.qfx", testing::Qfx(), StatementFormat::kQfx,
       {{17, "2026-01-10", 25000, "Deposit", "", "", "Q-1", "99-5555"},
        {18, "2026-01-31", -350, "Monthly fee", "", "", "Q-2", "99-5555"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    Statement statement;
    // The format given is the one the statement reports, so a .qfx parsed as kQfx stays kQfx.
    const Status s = ParseOfxStatement(path, c.format, &statement);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(statement.format, c.format);
    EXPECT_EQ(statement.file, path);
    ExpectLines(statement, c.lines);
    EXPECT_TRUE(statement.problems.empty());
  }
}

TEST_F(OfxStatementTest, EachLineNamesTheAccountOfItsStatement) {
  // A checking and a savings statement in one file.
  const std::string bytes =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n"
      "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20260201<LANGUAGE>ENG"
      "</SONRS></SIGNONMSGSRSV1>\n"
      "<BANKMSGSRSV1>\n"
      "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD\n"
      "<BANKACCTFROM><BANKID>1<ACCTID>CHK-1<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260102<TRNAMT>-1<FITID>C1<NAME>One</STMTTRN>\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS>\n"
      "<STMTTRNRS><TRNUID>2<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD\n"
      "<BANKACCTFROM><BANKID>1<ACCTID>SAV-2<ACCTTYPE>SAVINGS</BANKACCTFROM><BANKTRANLIST>\n"
      "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260103<TRNAMT>2<FITID>S1<NAME>Two</STMTTRN>\n"
      "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260104<TRNAMT>3<FITID>S2<NAME>Three</STMTTRN>\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS>\n"
      "</BANKMSGSRSV1></OFX>\n";
  Statement statement;
  ASSERT_TRUE(ParseOfxStatement(Write("two.ofx", bytes), StatementFormat::kOfx, &statement).ok());
  // Each line takes the ACCTID of the statement it sits in, so both savings lines carry SAV-2
  // though the file starts with the checking account. Whole TRNAMT values become cents: -1 gives
  // -100.
  ExpectLines(statement, {{10, "2026-01-02", -100, "One", "", "", "C1", "CHK-1"},
                          {14, "2026-01-03", 200, "Two", "", "", "S1", "SAV-2"},
                          {15, "2026-01-04", 300, "Three", "", "", "S2", "SAV-2"}});
}

TEST_F(OfxStatementTest, DatesAreTheDaysWrittenInEveryTimeZone) {
  // 00:00 at -5 is 05:00 UTC, 12:00 at +10 is 02:00 UTC, 23:59 at -8 is the
  // next day in UTC: the day written must come out wherever the reader is.
  const std::string path = Write("bank.ofx", testing::Ofx102());
  // The zones lie on both sides of UTC, out to the far ends of the offset range. A date passed
  // through local or UTC time would move to another day in at least one of them.
  for (const char* zone : {"UTC", "America/New_York", "America/Los_Angeles", "Pacific/Auckland",
                           "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
    SCOPED_TRACE(zone);
    // The zone is set before each parse and put back when tz goes out of scope at the end of the
    // pass.
    ScopedTimeZone tz(zone);
    Statement statement;
    ASSERT_TRUE(ParseOfxStatement(path, StatementFormat::kOfx, &statement).ok());
    ExpectLines(statement, kOfx102Lines);
  }
}

TEST_F(OfxStatementTest, FilesThatHoldNoStatementAreRefusedNamingTheFile) {
  const std::string sign_on_only =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
      "<SEVERITY>INFO</STATUS><DTSERVER>20260101<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1></OFX>\n";
  // Bytes with no <OFX> tag, even no bytes at all, are refused as not OFX. A file cut off inside
  // the sign-on, or holding only a sign-on, is refused as holding no statement.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"csv.ofx", "Date,Amount\n01/05/2026,1.00\n", ": not an OFX file (it has no <OFX> tag)"},
      {"empty.ofx", "", ": not an OFX file (it has no <OFX> tag)"},
      {"broken.ofx", "OFXHEADER:100\n\n<OFX><SIGNONMSGSRSV1><SONRS", ": holds no bank or credit card statement"},
      {"signon.ofx", sign_on_only, ": holds no bank or credit card statement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    Statement statement;
    const Status s = ParseOfxStatement(path, StatementFormat::kOfx, &statement);
    ASSERT_FALSE(s.ok());
    // Each message is the path followed by the reason.
    EXPECT_EQ(s.message(), path + c.says);
    EXPECT_TRUE(statement.lines.empty());
  }
  Statement statement;
  // A file that does not exist gives a NotFound status whose message contains the path.
  const Status missing = ParseOfxStatement(dir_.File("missing.ofx"), StatementFormat::kOfx, &statement);
  EXPECT_TRUE(missing.IsNotFound());
  EXPECT_NE(missing.message().find(dir_.File("missing.ofx")), std::string::npos);
}

TEST_F(OfxStatementTest, AmountsAndIdsComeFromTheTextAsWritten) {
  // libofx reads "1,500.00" as 1.5 and keeps 255 bytes of a FITID: the
  // text read ourselves gives both whole.
  std::string bytes = testing::Ofx102();
  // The 15 characters "<TRNAMT>1500.00" become a grouped amount. The expected lines stay the same,
  // so the comma must be read as grouping and the amount still gives 150000 cents.
  bytes.replace(bytes.find("<TRNAMT>1500.00"), 15, "<TRNAMT>1,500.00");
  const std::string long_id(300, '7');
  // The 9 characters "<FITID>A3" become a 300-character id, and only the third expected line's id
  // changes.
  bytes.replace(bytes.find("<FITID>A3"), 9, "<FITID>" + long_id);
  Statement statement;
  ASSERT_TRUE(ParseOfxStatement(Write("bank.ofx", bytes), StatementFormat::kOfx, &statement).ok());
  std::vector<ExpectedLine> expected = kOfx102Lines;
  // The expected id points into long_id, which lives until after the comparison.
  expected[2].id = long_id.c_str();
  ExpectLines(statement, expected);
}

TEST_F(OfxStatementTest, ATransactionWithoutADateIsAProblemAndTheOthersStay) {
  std::string bytes = testing::Ofx102();
  const std::string posted = "<DTPOSTED>20260131120000[+10]";
  bytes.erase(bytes.find(posted), posted.size());
  Statement statement;
  ASSERT_TRUE(ParseOfxStatement(Write("bank.ofx", bytes), StatementFormat::kOfx, &statement).ok());
  ASSERT_EQ(statement.lines.size(), 3u);
  EXPECT_EQ(statement.lines[1].id, "A3");
  ASSERT_EQ(statement.problems.size(), 1u);
  EXPECT_EQ(statement.problems[0].line, 27);
  EXPECT_EQ(statement.problems[0].column, 0);
  EXPECT_EQ(statement.problems[0].reason, QStringLiteral("the transaction has no date (DTPOSTED) that can be read"));
}

TEST_F(OfxStatementTest, NothingIsWrittenOnStandardErrorOrOutput) {
  const std::vector<std::string> paths = {
      Write("good.ofx", testing::Ofx102()), Write("good.qfx", testing::Qfx()),
      Write("entity.ofx", [] {
        // An entity SGML does not define: libofx complains about it by default.
        std::string b = testing::Ofx102();
        b.replace(b.find("&amp;"), 5, "&eacute;");
        return b;
      }()),
      Write("bad.ofx", "<OFX><BANKMSGSRSV1><STMTTRNRS>\n")};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Statement statement;
    (void)ParseOfxStatement(path, StatementFormat::kOfx, &statement);  // only its noise matters here
    // Both streams are captured around each parse. Anything printed by the parse, or by a library
    // it calls, would show here; the parse's status is not checked.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// An investment statement: a trade, and cash paid in (optional).
std::string InvestmentOfx(bool with_cash) {
  return std::string(
             "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n"
             "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20260201<LANGUAGE>ENG"
             "</SONRS></SIGNONMSGSRSV1>\n"
             "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
             "<INVSTMTRS><DTASOF>20260131<CURDEF>USD<INVACCTFROM><BROKERID>broker.com<ACCTID>INV-1</INVACCTFROM>\n"
             "<INVTRANLIST><DTSTART>20260101<DTEND>20260131\n"
             "<BUYSTOCK><INVBUY><INVTRAN><FITID>B1<DTTRADE>20260105</INVTRAN><SECID><UNIQUEID>123456789"
             "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>5<TOTAL>-50<SUBACCTSEC>CASH<SUBACCTFUND>CASH"
             "</INVBUY><BUYTYPE>BUY</BUYSTOCK>\n") +
         (with_cash ? "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260110<TRNAMT>100.00<FITID>C1"
                      "<NAME>Cash in</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>\n"
                    : "") +
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>\n";
}

TEST_F(OfxStatementTest, AnInvestmentStatementGivesOnlyItsCash) {
  Statement statement;
  ASSERT_TRUE(ParseOfxStatement(Write("cash.ofx", InvestmentOfx(true)), StatementFormat::kOfx, &statement).ok());
  // Only the bank transaction inside the investment statement becomes a line, with the investment
  // account's ACCTID; the stock purchase gives none.
  ExpectLines(statement, {{11, "2026-01-10", 10000, "Cash in", "", "", "C1", "INV-1"}});

  const std::string trades_only = Write("trades.ofx", InvestmentOfx(false));
  // With the trade alone no line is left, and the file is refused as an investment statement
  // instead of giving an empty one.
  const Status s = ParseOfxStatement(trades_only, StatementFormat::kOfx, &statement);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), trades_only + ": an investment statement (only bank and credit card statements are read)");
}

TEST(OfxTransactionScanTest, OfxDatesAreTheWrittenDay) {
  const struct {
    const char* text;
    const char* date;
  } cases[] = {
      {"20260131", "2026-01-31"},
      {"20260131000000[-5:EST]", "2026-01-31"},
      {"20260131120000[+10]", "2026-01-31"},
      {"20260131235959.999[-12:BIT]", "2026-01-31"},
      {" 20240229 ", "2024-02-29"},
      {"20250229", ""},
      {"2026013", ""},
      {"2026-01-31", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QDate d = OfxDate(QString::fromUtf8(c.text));
    EXPECT_EQ(d.isValid() ? d.toString(Qt::ISODate).toStdString() : "", c.date);
  }
}

TEST(OfxTransactionScanTest, EntitiesAreDecoded) {
  // The five XML entities and numeric references in decimal and hex are decoded.
  EXPECT_EQ(DecodeOfxEntities(QStringLiteral("A &amp; B &lt;&gt; &#233;&#x20AC; &quot;&apos;")),
            QString::fromUtf8("A & B <> \u00E9\u20AC \"'"));
  // A named entity outside those five, a lone ampersand, a surrogate code point and an empty "&;"
  // are all left as written.
  EXPECT_EQ(DecodeOfxEntities(QStringLiteral("&eacute; & &#xD800; &;")), QStringLiteral("&eacute; & &#xD800; &;"));
}

}  // namespace
}  // namespace kpr
