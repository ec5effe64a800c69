/*
 * Turns typed number text into doubles and formats doubles and scaled integers as fixed-decimal
 * text. Each formatting path works the same way. ParseFormat reads the format, and the value
 * becomes a string of decimal digits plus a scale: ShortestDecimal supplies these for doubles, and
 * a scaled count supplies its own digits. RoundDigits then rounds that string to the wanted
 * decimals, and Layout writes the result into one QString sized in advance. RoundToScaled uses the
 * same digit rounding but returns an integer count, so rounding always works on decimal digits,
 * never on the binary double.
 */
#include "text/amount_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/codepage.h"
#include "text/conversion_error.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

// The cap on decimals in a format and on a scale; 10^18 still lies below the qint64 maximum.
constexpr int kMaxScale = 18;
constexpr size_t kMaxSeekKey = 60;

struct NumberFormat {
  int width = 0;
  int decimals = 2;
  bool grouped = false;
};

// Reads "%" [width] ["." decimals] ("f" | "n"); amounts are formatted by
// the million in reports, so this is read by hand.
NumberFormat ParseFormat(const QString& format) {
  // Declared to return NumberFormat so each failure reads as return refuse(); it always throws.
  auto refuse = [&format]() -> NumberFormat {
    throw std::invalid_argument("unsupported number format: " + format.toStdString());
  };
  const qsizetype n = format.size();
  if (n < 2 || format[0] != u'%') return refuse();
  auto number = [&](qsizetype* i, int* value) {
    const qsizetype start = *i;
    // Reads at most four digits, so a fifth one stays in place and later fails the final-letter
    // check; the value is reset to 0 first.
    for (*value = 0; *i < n && format[*i] >= u'0' && format[*i] <= u'9' && *i - start < 4; ++*i) {
      *value = *value * 10 + (format[*i].unicode() - u'0');
    }
    return *i > start;
  };
  NumberFormat f;
  qsizetype i = 1;
  // The width may be absent ("%.2f") and is then 0, which pads nothing; decimals keep their
  // default of 2 unless a dot follows, so "%f" has two decimals.
  number(&i, &f.width);
  if (i < n && format[i] == u'.') {
    ++i;
    if (!number(&i, &f.decimals)) return refuse();
  }
  // The letter must be the last character, so "%9.2fx" and "%9.2" are refused. "%12.2n" gives
  // width 12, decimals 2, grouped.
  if (i != n - 1 || (format[i] != u'f' && format[i] != u'n')) return refuse();
  if (f.decimals > kMaxScale) throw std::invalid_argument("too many decimals: " + format.toStdString());
  f.grouped = format[i] == u'n';
  return f;
}

// A finite double as the shortest decimal that reads back as it:
// value = (negative ? -1 : 1) * digits * 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// std::to_chars in scientific form without a precision writes the shortest text that reads back as
// the same double. The mantissa digits are collected without the point, and the exponent is
// lowered by the count of digits after it. For example, 123.45 is "1.2345e+02", which gives digits
// "12345" and exponent 2 - 5 + 1 = -2.
Decimal ShortestDecimal(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view s(buf, r.ptr - buf);  // "-1.2345e+02"
  Decimal d;
  size_t i = 0;
  if (s[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; s[i] != 'e'; ++i) {
    if (s[i] != '.') d.digits.push_back(s[i]);
  }
  int exp = 0;
  // std::from_chars does not accept a leading '+', so it is stepped over; a '-' is read as part of
  // the number.
  std::from_chars(s.data() + i + 1 + (s[i + 1] == '+'), s.data() + s.size(), exp);
  d.exponent = exp - static_cast<int>(d.digits.size()) + 1;
  return d;
}

// Adds one to a string of decimal digits, growing it on carry.
void Increment(std::string* digits) {
  // Carries leftwards through nines: "1999" becomes "2000", and "99" becomes "100" through the
  // insert below.
  for (size_t i = digits->size(); i-- > 0;) {
    if ((*digits)[i] != '9') {
      ++(*digits)[i];
      return;
    }
    (*digits)[i] = '0';
  }
  digits->insert(digits->begin(), '1');
}

// The magnitude digits * 10^-scale rounded half away from zero to
// `decimals` places, as integer digits and exactly `decimals` fraction digits.
void RoundDigits(std::string digits, int scale, int decimals, std::string* int_part,
                 std::string* fraction) {
  // A negative scale stands for trailing zeros, so they are written out and the scale becomes 0.
  if (scale < 0) {
    digits.append(-scale, '0');
    scale = 0;
  }
  // Leading zeros ensure at least one digit before the point: 0.005 (digits "5", scale 3) becomes
  // "0005".
  if (static_cast<int>(digits.size()) < scale + 1) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > decimals) {
    // Only the first dropped digit decides, and it is tested on the magnitude, so rounding is half
    // away from zero. Continuing the example, "0005" to two decimals drops '5', keeps "000" and
    // increments it to "001", giving int "0" and fraction "01". "9995" at scale 3 becomes "1000",
    // giving int "10".
    const bool up = digits[digits.size() - (scale - decimals)] >= '5';
    digits.resize(digits.size() - (scale - decimals));
    if (up) Increment(&digits);
  } else {
    digits.append(decimals - scale, '0');
  }
  *int_part = digits.substr(0, digits.size() - decimals);
  *fraction = digits.substr(digits.size() - decimals);
  // Both branches leave at least decimals + 1 digits, so int_part is never empty, and stripping
  // keeps one zero when it is all zeros.
  const size_t first = int_part->find_first_not_of('0');
  int_part->erase(0, first == std::string::npos ? int_part->size() - 1 : first);
}

QString Layout(bool negative, const std::string& digits, int scale, const NumberFormat& f) {
  std::string int_part, fraction;
  RoundDigits(digits, scale, f.decimals, &int_part, &fraction);
  // A value that rounds to zero is written without '-': -0.004 with two decimals gives "0.00".
  if (int_part == "0" && fraction.find_first_not_of('0') == std::string::npos) negative = false;

  // Built in one buffer: reports format amounts by the million.
  const qsizetype length = (negative ? 1 : 0) + static_cast<qsizetype>(int_part.size()) +
                           (f.grouped ? static_cast<qsizetype>(int_part.size() - 1) / 3 : 0) +
                           (f.decimals > 0 ? 1 + static_cast<qsizetype>(fraction.size()) : 0);
  // The length counts the sign, the digits, one group separator per full three digits after the
  // first, and the decimal separator with the fraction. For example, 1234.5 with "%12.2n" takes 4
  // + 1 + 3 = 8 characters behind 4 blanks.
  const qsizetype pad = std::max<qsizetype>(0, f.width - length);
  QString text(pad + length, u' ');
  QChar* out = text.data() + pad;
  if (negative) *out++ = u'-';
  const QChar group = f.grouped ? LocaleFormats::ThousandsSeparator() : QChar();
  for (size_t i = 0; i < int_part.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits to its right:
    // "1234567" gives 1, 234, 567.
    if (f.grouped && i > 0 && (int_part.size() - i) % 3 == 0) *out++ = group;
    *out++ = QChar(int_part[i]);
  }
  if (f.decimals > 0) {
    *out++ = LocaleFormats::DecimalSeparator();
    for (const char c : fraction) *out++ = QChar(c);
  }
  return text;
}

// Accepts ASCII digits only, so toLatin1 on an accepted character yields that digit.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Rebuilds the input as C-locale text for std::from_chars. The locale's decimal separator becomes
// '.', a '+' is dropped, and missing integer or fraction digits become "0". With ',' as the
// separator, " -1,5e3 " gives "-1.5e3".
double TextToFloat(const QString& text) {
  const QString t = text.trimmed();
  const QChar separator = LocaleFormats::DecimalSeparator();
  std::string number;
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    if (t[i] == u'-') number.push_back('-');
    ++i;
  }
  std::string int_digits, fraction;
  bool has_separator = false;
  while (i < t.size() && IsDigit(t[i])) int_digits.push_back(t[i++].toLatin1());
  if (i < t.size() && t[i] == separator) {
    has_separator = true;
    ++i;
    while (i < t.size() && IsDigit(t[i])) fraction.push_back(t[i++].toLatin1());
  }
  // A digit or the separator must come first, so "", "-" and "e5" are refused.
  if (int_digits.empty() && !has_separator) throw ConversionError::InvalidFloat(text);
  number += (int_digits.empty() ? "0" : int_digits) + "." + (fraction.empty() ? "0" : fraction);
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    number.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) number.push_back(t[i++].toLatin1());
    const qsizetype start = i;
    while (i < t.size() && IsDigit(t[i])) number.push_back(t[i++].toLatin1());
    // An 'e' with no digits after it, as in "1e" or "1e+", is refused.
    if (i == start) throw ConversionError::InvalidFloat(text);
  }
  if (i != t.size()) throw ConversionError::InvalidFloat(text);

  double value = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars also fails when the value lies outside the range of double, so an overflowing
  // exponent throws instead of giving infinity.
  if (r.ec != std::errc() || r.ptr != number.data() + number.size()) {
    throw ConversionError::InvalidFloat(text);
  }
  return value;
}

QString FormatAmountText(const QString& text, const QString& format) {
  QString compact = text;
  // Every blank goes, including those inside the number, so with ',' as the separator "1 234,5"
  // reads as 1234.5.
  compact.remove(u' ');
  const double value = TextToFloat(compact);
  QString result = FormatNumber(value, format);
  // Only a negative zero reaches this branch: a negative value already carries its '-'. The
  // format's padding is stripped, and the signed text is padded to the length of the input as
  // typed.
  if (compact.startsWith(u'-') && !(value < 0)) {
    qsizetype first = 0;
    while (first < result.size() && result[first] == u' ') ++first;
    result = (u'-' + result.mid(first)).rightJustified(text.size(), u' ');
  }
  return result;
}

QString FormatNumber(double value, const QString& format) {
  const NumberFormat f = ParseFormat(format);
  // Infinities and NaN have no digits to round, so a fixed name is right-aligned in the width
  // instead.
  if (!std::isfinite(value)) {
    const char* name = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
    return QString::fromLatin1(name).rightJustified(f.width, u' ');
  }
  const Decimal d = ShortestDecimal(value);
  // The exponent is negated into a scale: 1234.5 is digits "12345" at scale 1.
  return Layout(d.negative, d.digits, -d.exponent, f);
}

QString FormatCentsGrouped(qint64 cents, int width, QChar decimal, QChar group) {
  const bool negative = cents < 0;
  // Negating in unsigned arithmetic keeps the most negative qint64 representable.
  const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
  char whole[24];
  int n = 0;
  // Whole units are stored least significant first; the do-while stores "0" when there is less
  // than one unit.
  quint64 units = magnitude / 100;
  do {
    whole[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  const int fraction = static_cast<int>(magnitude % 100);
  // Counts the sign, the digits, one separator per full group after the first three, then the
  // decimal character and two fraction digits. For example, -123456789 gives units 1234567, n 7
  // and fraction 89, so the length is 1 + 7 + 2 + 3 = 13.
  const int length = (negative ? 1 : 0) + n + (n - 1) / 3 + 3;
  const int pad = std::max(0, width - length);
  QString text(pad + length, u' ');
  QChar* out = text.data() + pad;
  if (negative) *out++ = u'-';
  for (int i = n - 1; i >= 0; --i) {
    *out++ = QChar(whole[i]);
    // After the digit at index i, a group separator follows when i digits remain and i is a
    // multiple of three.
    if (i > 0 && i % 3 == 0) *out++ = group;
  }
  *out++ = decimal;
  *out++ = QChar(u'0' + fraction / 10);
  *out = QChar(u'0' + fraction % 10);
  return text;
}

QString FormatScaled(qint64 scaled, int scale, const QString& format) {
  if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("scale out of range");
  const NumberFormat f = ParseFormat(format);
  const quint64 magnitude = scaled < 0 ? 0 - static_cast<quint64>(scaled) : scaled;
  // -5 at scale 3 with "%.2f" rounds to "-0.01", while -4 gives "0.00" with no sign.
  return Layout(scaled < 0, std::to_string(magnitude), scale, f);
}

std::optional<qint64> RoundToScaled(double value, int scale) {
  if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("scale out of range");
  if (!std::isfinite(value)) return std::nullopt;
  const Decimal d = ShortestDecimal(value);
  std::string int_part, fraction;
  // The rounded integer and fraction digits joined form the count of 10^-scale units. For example,
  // -2.5 at scale 0 is digits "25" at scale 1, which round to "3" and give -3.
  RoundDigits(d.digits, -d.exponent, scale, &int_part, &fraction);
  const std::string digits = int_part + fraction;
  quint64 magnitude = 0;
  // Digits beyond the range of quint64, as 1e300 produces, make from_chars fail and yield nullopt.
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (r.ec != std::errc()) return std::nullopt;
  // The limit is one higher for negatives so the most negative qint64 is allowed; the unsigned
  // negation below then casts back to it.
  const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max()) + (d.negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  return d.negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

QString PadNumber(qint64 n, int width) { return QString::number(n).rightJustified(width, u' '); }

std::string SeekKey(const QString& text) {
  std::string key = Utf8ToCp1252(text.toStdString());
  // The cut is by bytes and is made after conversion.
  if (key.size() > kMaxSeekKey) key.resize(kMaxSeekKey);
  return key;
}

int TextToInteger(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  const int n = t.toInt(&ok);
  if (!ok) throw ConversionError::InvalidInteger(t);
  return n;
}

QByteArray ToWindows1252(const QString& text) {
  const std::string bytes = Utf8ToCp1252(text.toStdString());
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace kpr
