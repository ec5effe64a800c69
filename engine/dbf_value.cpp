/*
 * Converts between the blank-padded text of dBASE fields and numbers. Formatting rounds on the
 * shortest decimal text and right-aligns it in the field width. Parsing reads leniently, the way
 * dBASE programs do. A separate strict check, together with date and logical tests, says why
 * stored text is no value of its field type. No function keeps state, so they may be called in any
 * order.
 */
#include "engine/dbf_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kpr {
namespace {

// Rounds the decimal digit string of |value| to `decimals` places, half away
// from zero, working on the shortest round-trip text so that values typed as
// decimals round the way they read.
std::string RoundedDecimal(double value, int decimals) {
  char buf[400];  // fixed notation of the largest double needs 309 digits
  // Without a precision, fixed to_chars writes the shortest text that reads back as the same
  // double, so 2.675 stays "2.675" and not its longer binary expansion; the sign is dropped here
  // and added by the caller.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  // Four hundred nines are wider than any field, so Fit refuses them and the caller gets false.
  if (res.ec != std::errc()) return std::string(400, '9');  // never fits a field
  std::string s(buf, res.ptr);
  auto dot = s.find('.');
  std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
  std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
  // Only the first dropped digit decides. For 2.675 at 2 decimals: ip "2", fp "675", and fp[2] is
  // '5', so the value rounds up.
  const bool round_up = fp.size() > static_cast<size_t>(decimals) && fp[decimals] >= '5';
  fp.resize(decimals, '0');
  std::string digits = ip + fp;
  // The carry runs from the right: "267" becomes "268". For 9.995 the digits "999" all turn to '0'
  // and a '1' is put in front, giving "1000".
  if (round_up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i];
    }
  }
  // Splitting from the end keeps exactly `decimals` fraction digits, so "1000" gives "10" and
  // "00", that is "10.00".
  ip = digits.substr(0, digits.size() - decimals);
  fp = digits.substr(digits.size() - decimals);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  // Not `ip = "0"`: GCC 12 takes that for an overlapping copy (-Wrestrict).
  if (ip.empty()) ip.assign(1, '0');
  return decimals > 0 ? ip + "." + fp : ip;
}

// Text wider than the field is refused and never cut; narrower text is padded with blanks on the
// left.
bool Fit(std::string text, int width, std::string* out) {
  if (static_cast<int>(text.size()) > width) return false;
  *out = std::string(width - text.size(), ' ') + text;
  return true;
}

}  // namespace

bool FormatNumberText(double value, int width, int decimals, std::string* out) {
  if (!std::isfinite(value)) return false;
  std::string text = RoundedDecimal(value, decimals);
  // Rounding can leave only zeros, as with -0.001 at two decimals giving "0.00". No minus is added
  // then, so "-0.00" never appears.
  bool zero = text.find_first_not_of("0.") == std::string::npos;
  if (value < 0 && !zero) text.insert(text.begin(), '-');
  return Fit(std::move(text), width, out);
}

bool FormatIntegerText(int64_t value, int width, std::string* out) {
  return Fit(std::to_string(value), width, out);
}

double ParseNumberText(std::string_view text) {
  // from_chars, unlike strtod, does not follow the process locale: the
  // tables always use '.'.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\0')) ++i;
  // Leading NUL bytes are skipped like blanks. The sign is taken here because from_chars does not
  // accept a leading '+'.
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double v = 0.0;
  auto res = std::from_chars(text.data() + i, text.data() + text.size(), v,
                             std::chars_format::fixed);
  // The fixed format refuses exponents, and text after the digits is ignored. No digits at all, or
  // a result that is not finite, reads as 0.
  if (res.ec != std::errc() || !std::isfinite(v)) return 0.0;
  return negative ? -v : v;
}

bool StrictNumberText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int digits = 0;
  bool point = false;
  // A blank ends the digits, and only blanks may follow them, so "1 2" fails.
  for (; i < text.size() && text[i] != ' '; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // A lone "-" or "." has no digit and fails.
  return i == text.size() && digits > 0;
}

namespace {

// For example, a year divisible by 100 but not by 400 has no 29th of February.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool DateText(std::string_view t) {
  if (t.size() != 8) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is range-checked before it indexes kDays; year 0 is refused.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes and DEL are shown as \xHH, so byte 0x0A prints as \x0A. Bytes above 0x7F pass
    // unchanged.
    if (u < 0x20 || u == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string FieldTextFault(char type, std::string_view text) {
  // Empty or all-blank text is a value of every type.
  if (text.find_first_not_of(' ') == std::string_view::npos) return "";
  switch (type) {
    case 'N':
    case 'F':
      return StrictNumberText(text) ? "" : Quoted(text) + " is not a number";
    case 'D':
      return DateText(text) ? "" : Quoted(text) + " is not a date";
    case 'L':
      // Exactly one byte is allowed, so padded text such as "T " fails.
      return text.size() == 1 && std::string_view("TtFfYyNn?").find(text[0]) != std::string_view::npos
                 ? ""
                 : Quoted(text) + " is not a logical value";
    default:
      return "";
  }
}

int64_t ParseIntegerText(std::string_view text) {
  double v = std::trunc(ParseNumberText(text));
  // 9.2e18 lies below the int64 maximum (about 9.22e18), so every value that reaches the cast
  // fits. Values past the bound saturate.
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace kpr
