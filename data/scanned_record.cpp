/*
 * Decodes fields straight from a record's stored bytes: integers and logicals through the engine's
 * text parsers, amounts and dates by hand with checks, and text converted from Windows-1252 to
 * UTF-8.
 */
#include "data/scanned_record.h"

#include <QDate>

#include "engine/codepage.h"
#include "engine/dbf_header.h"
#include "engine/dbf_value.h"
#include "text/conversion_error.h"

namespace kpr {

// year*10000 + month*100 + day, so numeric order is calendar order.
int DateNumberOf(int year, int month, int day) { return year * 10000 + month * 100 + day; }

Money AmountFromFieldText(std::string_view text) {
  // The usual stored form ("  -1234.50") is read directly; anything else
  // goes the way the data store's loads go, through the number's double.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  int64_t cents = 0;
  int digits = 0, decimals = 0;
  bool point = false, simple = true;
  for (; i < text.size() && text[i] != ' '; ++i) {
    const char c = text[i];
    if (c == '.' && !point && digits > 0) {
      point = true;
    } else if (c >= '0' && c <= '9' && (!point || decimals < 2)) {
      cents = cents * 10 + (c - '0');
      ++digits;
      if (point) ++decimals;
    } else {
      simple = false;
      break;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Example: "  -1234.5 " gives cents 12345 with one decimal, scaled to -123450 cents. A third
  // decimal, a second point, a point before any digit, no digit at all or more than 13 whole
  // digits leaves this fast path.
  if (simple && i == text.size() && digits > 0 && digits - decimals <= 13) {
    for (; decimals < 2; ++decimals) cents *= 10;
    return Money::FromCents(negative ? -cents : cents);
  }
  // A ConversionError from the parse gives zero.
  try {
    return Money::FromDouble(ParseNumberText(text));
  } catch (const ConversionError&) {
    return Money();
  }
}

int64_t ScannedRecord::Long(int field) const { return ParseIntegerText(Raw(field)); }

Money ScannedRecord::Amount(int field) const { return AmountFromFieldText(Raw(field)); }

int ScannedRecord::DateNumber(int field) const {
  const std::string_view t = Raw(field);
  // A date needs its first eight bytes all digits, a year of at least 1 and a month and day QDate
  // accepts; anything else, a blank field included, is 0.
  if (t.size() < 8) return 0;
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    n = n * 10 + (t[i] - '0');
  }
  const int year = n / 10000, month = n / 100 % 100, day = n % 100;
  return year >= 1 && QDate::isValid(year, month, day) ? n : 0;
}

std::string ScannedRecord::Utf8(int field) const { return Cp1252ToUtf8(Raw(field)); }

QString ScannedRecord::Text(int field) const {
  return QString::fromStdString(Cp1252ToUtf8(Raw(field)));
}

}  // namespace kpr
