/*
 * Tests turning statement file bytes into text. DetectEncoding picks UTF-8 for valid UTF-8,
 * including empty input and a leading byte order mark, and otherwise picks one of the two
 * single-byte code pages. DecodeText converts bytes to a QString under a given encoding.
 * ParseEncodingName maps command-line spellings to an encoding. Malformed UTF-8 in the cases (cut
 * short, overlong, a surrogate, a value past U+10FFFF) is never taken as UTF-8.
 */
#include "statement/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kpr {
namespace {

TEST(TextDecodingTest, DetectEncodingTellsUtf8FromTheSingleByteCodePages) {
  // In these cases, bytes that are not valid UTF-8 go to Windows-1252 when one of them lies in
  // 0x80 to 0x9F, and to Latin-1 otherwise.
  const struct {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"Date,Amount", TextEncoding::kUtf8},
      {"", TextEncoding::kUtf8},
      {"Caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::kUtf8},
      {"\xEF\xBB\xBF" "Date", TextEncoding::kUtf8},
      {"\xF0\x9F\x92\xB6", TextEncoding::kUtf8},           // four bytes
      {"Caf\xE9", TextEncoding::kLatin1},
      {"Caf\xC3", TextEncoding::kLatin1},                  // cut short
      {"\xC0\xAF", TextEncoding::kLatin1},                 // overlong
      {"\x80 5,00", TextEncoding::kCp1252},                // the euro sign of Windows-1252
      {"Caf\xE9 \x93quoted\x94", TextEncoding::kCp1252},
      {"\xED\xA0\x80", TextEncoding::kCp1252},             // a surrogate is no UTF-8
      {"\xF4\x90\x80\x80", TextEncoding::kCp1252},         // past U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DetectEncoding(c.bytes), c.encoding);
  }
}

TEST(TextDecodingTest, DecodeTextGivesTheCharacters) {
  // A leading byte order mark is dropped, and a byte invalid in UTF-8 becomes U+FFFD rather than
  // ending the text. Latin-1 maps each byte to the code point of equal value.
  const struct {
    std::string bytes;
    TextEncoding encoding;
    const char* text;  // UTF-8
  } cases[] = {
      {"\xEF\xBB\xBF" "Caf\xC3\xA9", TextEncoding::kUtf8, "Caf\u00E9"},
      {"a\xFF" "b", TextEncoding::kUtf8, "a\uFFFDb"},
      {"Caf\xE9 \xA3", TextEncoding::kLatin1, "Caf\u00E9 \u00A3"},
      {"\x80", TextEncoding::kLatin1, "\u0080"},
      {"Caf\xE9 \x80 \xFF", TextEncoding::kCp1252, "Caf\u00E9 \u20AC \u00FF"},
      // Windows-1252's whole 0x80-0x9F block; the five it leaves out stay controls.
      {std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                   "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"),
       TextEncoding::kCp1252,
       "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
       "\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeText(c.bytes, c.encoding), QString::fromUtf8(c.text));
  }
}

TEST(TextDecodingTest, ParseEncodingNameReadsTheCommandLineNames) {
  // Names match regardless of case and surrounding blanks, with or without the hyphen. Unknown
  // names such as utf-16, and the empty string, return false.
  const struct {
    const char* name;
    bool ok;
    TextEncoding encoding;
  } cases[] = {
      {"utf-8", true, TextEncoding::kUtf8},       {"UTF8", true, TextEncoding::kUtf8},
      {" latin-1 ", true, TextEncoding::kLatin1}, {"ISO-8859-1", true, TextEncoding::kLatin1},
      {"cp1252", true, TextEncoding::kCp1252},    {"Windows-1252", true, TextEncoding::kCp1252},
      {"utf-16", false, TextEncoding::kUtf8},     {"", false, TextEncoding::kUtf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // e is preset, and its value after a false return is not checked.
    TextEncoding e = TextEncoding::kUtf8;
    EXPECT_EQ(ParseEncodingName(QString::fromUtf8(c.name), &e), c.ok);
    if (c.ok) {
      EXPECT_EQ(e, c.encoding);
    }
  }
}

}  // namespace
}  // namespace kpr
