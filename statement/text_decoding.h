// The text of a statement file: which of the encodings banks use it is in,
// and its characters.
#pragma once

#include <QString>
#include <string_view>

#include "statement/statement.h"

namespace kpr {

// Valid UTF-8 (with a byte order mark or not) is kUtf8; otherwise a byte in
// 0x80-0x9F (printable in Windows-1252, control characters in Latin-1)
// makes it kCp1252; otherwise kLatin1. Plain ASCII is kUtf8.
TextEncoding DetectEncoding(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The characters of the bytes. A UTF-8 byte order mark at the start is
// dropped; invalid UTF-8 becomes U+FFFD. Windows-1252 maps its whole
// 0x80-0x9F block (the five bytes it leaves undefined stay the control
// characters of the same value).
QString DecodeText(std::string_view bytes, TextEncoding encoding);

// An encoding named on the command line or in a profile: "utf-8" ("utf8"),
// "latin-1" ("latin1", "iso-8859-1"), "cp1252" ("windows-1252"); case and
// surrounding blanks ignored.
bool ParseEncodingName(const QString& name, TextEncoding* out);

}  // namespace kpr
