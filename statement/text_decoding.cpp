/*
 * Works out which of three encodings a statement file's bytes are in and turns them into a
 * QString. DetectEncoding first checks strictly for UTF-8. If that fails, it looks for any byte in
 * 0x80-0x9F to choose Windows-1252 over Latin-1. DecodeText then decodes with the chosen encoding,
 * which ParseEncodingName can also supply from a name.
 */
#include "statement/text_decoding.h"

#include "engine/codepage.h"

namespace kpr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int follow = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
      follow = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      follow = 2;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      follow = 3;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end is rejected
    // and nothing past the buffer is read. For example, with n=5, i=3 and a lead byte of E2, only
    // 1 byte is left for the 2 it needs.
    if (n - i - 1 < static_cast<size_t>(follow)) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (int k = 2; k <= follow; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(follow) + 1;
  }
  return true;
}

TextEncoding DetectEncoding(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return TextEncoding::kUtf8;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c <= 0x9F) return TextEncoding::kCp1252;
  }
  return TextEncoding::kLatin1;
}

QString DecodeText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
      return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case TextEncoding::kLatin1:
      return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    case TextEncoding::kCp1252: {
      // Each byte becomes exactly one character, so the string is sized to the byte count up front
      // and filled in place.
      QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
      QChar* out = text.data();
      for (const char ch : bytes) *out++ = QChar(Cp1252CodePoint(static_cast<unsigned char>(ch)));
      return text;
    }
  }
  return QString();
}

bool ParseEncodingName(const QString& name, TextEncoding* out) {
  // Trimming and lowering first makes " UTF-8 " and "utf-8" the same name.
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("utf-8") || n == QLatin1String("utf8")) {
    *out = TextEncoding::kUtf8;
  } else if (n == QLatin1String("latin-1") || n == QLatin1String("latin1") ||
             n == QLatin1String("iso-8859-1") || n == QLatin1String("iso8859-1")) {
    *out = TextEncoding::kLatin1;
  } else if (n == QLatin1String("cp1252") || n == QLatin1String("windows-1252")) {
    *out = TextEncoding::kCp1252;
  } else {
    // On an unknown name, *out is left as it was.
    return false;
  }
  return true;
}

}  // namespace kpr
