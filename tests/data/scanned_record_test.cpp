// Records read by a sequential scan must give the values the record
// buffers load: the reports' totals depend on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/scanned_record.h"
#include "engine/dbf_field.h"
#include "engine/dbf_value.h"
#include "text/conversion_error.h"

namespace kpr {
namespace {

// The data store's loads' way: the number's double, rounded to cents.
Money ThroughDouble(const std::string& text) {
  // A text that ParseNumberText rejects throws ConversionError; the catch turns it into a default
  // Money, so blank and malformed texts are compared too rather than ending the test.
  try {
    return Money::FromDouble(ParseNumberText(text));
  } catch (const ConversionError&) {
    return Money();
  }
}

// The texts include blanks, stray signs, inner spaces, commas and letters, halfway cents whose
// doubles are inexact, and values with enough digits that a double cannot hold them exactly.
TEST(ScannedRecordTest, AmountsEqualTheRecordBuffersReading) {
  const char* texts[] = {
      "     1234.50", "    -1234.50", "        0.00", "       -0.00", "           7",
      "         12.", "        0.5 ", "   -0.05    ", "            ", "      -     ",
      "       1.005", "      -2.675", "      1e3   ", "   12 34.00 ", "  +5.00     ",
      "       .50  ", "99999999999.99", "-99999999999.99", "  1,234.50  ", "  abc       ",
      "1234567890123.45", "12345678901234.56",
  };
  for (const char* text : texts) {
    // The quotes in the message show the leading and trailing blanks of a failing text.
    EXPECT_EQ(AmountFromFieldText(text).cents(), ThroughDouble(text).cents()) << "'" << text << "'";
  }
}

TEST(ScannedRecordTest, FieldsFromTheStoredBytes) {
  // Byte 0 belongs to no field, so the 19-byte images split as, for example, "20250701", "  17"
  // and "Caf\xe9  ".
  std::vector<DbfField> fields(3);
  fields[0].name = "D";
  fields[0].type = 'D';
  fields[0].offset = 1;
  fields[0].width = 8;
  fields[1].name = "N";
  fields[1].type = 'N';
  fields[1].offset = 9;
  fields[1].width = 4;
  fields[2].name = "C";
  fields[2].type = 'C';
  fields[2].offset = 13;
  fields[2].width = 6;
  struct Case {
    std::string bytes;
    int date;
    int64_t number;
    QString text;
  };
  // Blank or impossible dates read as 0, while the leap day stays valid; the stored byte 0xE9 must
  // come back as é.
  const Case cases[] = {
      {" 20250701  17Caf\xe9  ", 20250701, 17, QString::fromUtf8("Café  ")},
      {"           -3      ", 0, -3, "      "},  // blank date
      {" 20250230   0abc   ", 0, 0, "abc   "},      // no 30 February
      {" 2025AB01   1x     ", 0, 1, "x     "},      // not digits
      {" 00000101   1      ", 0, 1, "      "},      // year 0
      {" 20240229   1      ", 20240229, 1, "      "},
  };
  for (const Case& c : cases) {
    const ScannedRecord r(&fields, 5, c.bytes.data());
    EXPECT_EQ(r.recno(), 5u);
    EXPECT_EQ(r.DateNumber(0), c.date) << c.bytes;
    EXPECT_EQ(r.Long(1), c.number) << c.bytes;
    EXPECT_EQ(r.Text(2), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace kpr
