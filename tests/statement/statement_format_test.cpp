/*
 * Checks how a statement's format is chosen from its first bytes and its file name, how a file is
 * read whole, and how the names of the import choices read back. The format cases show that the
 * content decides first: an OFX header, XML or a bare <OFX> tag after a byte order mark gives OFX,
 * and a "!" line of QIF gives QIF. The name's extension decides only when the content says
 * nothing. The reading cases use a temporary directory.
 */
#include "statement/statement_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "statement/statement_names.h"
#include "statement/text_decoding.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

// An OFX header in a file named .QFX, or an INTU.BID tag inside an .ofx file, gives QFX. QIF's
// "!type:" is matched in any case, and a first line holding commas or semicolons gives CSV.
TEST(StatementFormatTest, DetectStatementFormatReadsTheFirstBytes) {
  const struct {
    std::string head;
    const char* name;
    StatementFormat format;
  } cases[] = {
      {"OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n", "bank.ofx", StatementFormat::kOfx},
      {"OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n", "download.dat", StatementFormat::kOfx},
      {"OFXHEADER:100\nDATA:OFXSGML\n", "bank.QFX", StatementFormat::kQfx},
      {"OFXHEADER:100\n\n<OFX><SIGNONMSGSRSV1><SONRS><INTU.BID>3000", "bank.ofx", StatementFormat::kQfx},
      {"<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"220\"?>\n<OFX>", "x", StatementFormat::kOfx},
      {"\xEF\xBB\xBF\r\n  <OFX>\n", "x.txt", StatementFormat::kOfx},
      {"!Type:Bank\nD1/ 5'26\n", "export.txt", StatementFormat::kQif},
      {"\xEF\xBB\xBF!type:CCard\n", "x", StatementFormat::kQif},
      {"!Account\nNChecking\n^\n", "x", StatementFormat::kQif},
      {"!Option:AutoSwitch\n", "x", StatementFormat::kQif},
      {"Date,Description,Amount\n", "bank.csv", StatementFormat::kCsv},
      {"Date;Amount\n", "bank", StatementFormat::kCsv},
      // The name is the last hint: a file named .ofx is handed to the OFX reader, which judges it.
      {"not a statement", "bank.ofx", StatementFormat::kOfx},
      {"not a statement", "bank.qif", StatementFormat::kQif},
      {"", "bank.qfx", StatementFormat::kQfx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head + " / " + c.name);
    EXPECT_EQ(DetectStatementFormat(c.head, c.name), c.format);
  }
}

TEST(StatementFormatTest, ReadStatementBytesReadsTheWholeFile) {
  testing::TempDir dir;
  // Seven bytes holding CR LF, a NUL and FF, so the read must keep the file's bytes as they are,
  // neither stopped at the NUL nor decoded.
  const std::string bytes = std::string("a,b\r\n\0\xFF", 7);
  testing::WriteFileBytes(dir.File("bank.csv"), bytes);
  // Starts non-empty so the test shows the file's bytes replace what the string held.
  std::string got = "stale";
  ASSERT_TRUE(ReadStatementBytes(dir.File("bank.csv"), &got).ok());
  EXPECT_EQ(got, bytes);
}

TEST(StatementFormatTest, ReadStatementBytesRefusesWhatIsNoStatementFile) {
  testing::TempDir dir;
  // A sparse file: as large as it says without taking the room.
  const std::string huge = dir.File("huge.csv");
  testing::WriteFileBytes(huge, "x");
  // Extending with truncate makes the file one byte over kMaxStatementBytes while writing no data.
  // The size limit must therefore come from the size the file reports.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(kMaxStatementBytes) + 1), 0);

  const struct {
    std::string path;
    bool not_found;
    const char* says;
  } cases[] = {
      {dir.File("missing.csv"), true, "missing.csv"},
      {dir.path(), false, "directory"},
      {huge, false, "too large"},
  };
  // Every refusal names the path and what was wrong with it, only a missing file counts as not
  // found, and the output stays empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string got;
    const Status s = ReadStatementBytes(c.path, &got);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.IsNotFound(), c.not_found);
    EXPECT_NE(s.message().find(c.path), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
    EXPECT_TRUE(got.empty());
  }
}

TEST(StatementFormatTest, ChoiceNamesReadBack) {
  for (StatementFormat f : {StatementFormat::kCsv, StatementFormat::kOfx, StatementFormat::kQfx,
                            StatementFormat::kQif}) {
    StatementFormat back = StatementFormat::kCsv;
    // Names are read back in upper case here, so the format name must match regardless of case.
    ASSERT_TRUE(ParseStatementFormatName(StatementFormatName(f).toUpper(), &back));
    EXPECT_EQ(back, f);
  }
  for (DateOrder o : {DateOrder::kDmy, DateOrder::kMdy, DateOrder::kYmd}) {
    DateOrder back = DateOrder::kMdy;
    // A leading space before the date order's name must not stop it from being read.
    ASSERT_TRUE(ParseDateOrderName(QLatin1Char(' ') + DateOrderName(o), &back));
    EXPECT_EQ(back, o);
  }
  for (DecimalMark m : {DecimalMark::kPoint, DecimalMark::kComma}) {
    DecimalMark back = DecimalMark::kPoint;
    ASSERT_TRUE(ParseDecimalMarkName(DecimalMarkName(m), &back));
    EXPECT_EQ(back, m);
  }
  for (TextEncoding e : {TextEncoding::kUtf8, TextEncoding::kLatin1, TextEncoding::kCp1252}) {
    TextEncoding back = TextEncoding::kUtf8;
    ASSERT_TRUE(ParseEncodingName(EncodingName(e), &back));
    EXPECT_EQ(back, e);
  }
  StatementFormat f;
  DateOrder o;
  DecimalMark m;
  // Names that none of the choices carry are refused.
  EXPECT_FALSE(ParseStatementFormatName(QStringLiteral("xls"), &f));
  EXPECT_FALSE(ParseDateOrderName(QStringLiteral("dym"), &o));
  EXPECT_FALSE(ParseDecimalMarkName(QStringLiteral("dot"), &m));
}

}  // namespace
}  // namespace kpr
