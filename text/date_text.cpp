/*
 * Converts between dates and text: eight-character yyyymmdd keys, display formats built from D, M
 * and Y letters, and yyyymmdd integers. Dates written as keys are first moved into a hundred-year
 * window around the current year taken from Clock, or around a year the caller passes for bulk
 * work. Bad key parts and windowed dates that do not exist throw ConversionError.
 */
#include "text/date_text.h"

#include <QTime>

#include "text/clock.h"
#include "text/conversion_error.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

QDateTime AtMidnight(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

// A part of key text read as a decimal integer: leading blanks and a sign
// allowed, nothing after the digits.
int ReadInteger(const QString& part) {
  qsizetype i = 0;
  while (i < part.size() && part[i] == u' ') ++i;
  bool negative = false;
  // Blanks are skipped only in front, so " 3" reads 3 while "3 " throws. An empty part or a lone
  // sign also throws, with the part as the text.
  if (i < part.size() && (part[i] == u'-' || part[i] == u'+')) negative = part[i++] == u'-';
  if (i == part.size()) throw ConversionError::InvalidInteger(part);
  int value = 0;
  for (; i < part.size(); ++i) {
    if (part[i] < u'0' || part[i] > u'9') throw ConversionError::InvalidInteger(part);
    value = value * 10 + (part[i].unicode() - u'0');
  }
  return negative ? -value : value;
}

}  // namespace

namespace {

// The date moved by a hundred years into [this_year - 40, this_year + 60).
// (The parts are taken once: each of year(), month() and day() converts
// the whole date, and the bulk changes convert a hundred thousand.)
QDate Windowed(const QDate& d, int this_year) {
  // With this_year 2025 the window is [1985, 2085): 1924 becomes 2024 and 2090 becomes 1990. The
  // date moves only once, so 1800 becomes 1900.
  const int base = this_year - 40;
  int year = 0, month = 0, day = 0;
  d.getDate(&year, &month, &day);
  if (year >= base && year < base + 100) return d;
  if (year < base) {
    year += 100;
  } else {
    year -= 100;
  }
  // A leap day can stop existing: 2000-02-29 with this_year 1930 becomes 1900-02-29.
  if (!QDate::isValid(year, month, day)) {
    throw ConversionError(QStringLiteral("Invalid argument to date encode"));
  }
  return QDate(year, month, day);
}

// yyyymmdd, zero-padded; a year past 9999 or before 1 as QString::number
// writes it.
std::string Ymd(const QDate& d) {
  int year = 0, month = 0, day = 0;
  d.getDate(&year, &month, &day);
  // Outside 1..9999 the year is not four plain digits, so QString::arg pads it; inside that range
  // each digit is computed directly.
  if (year < 1 || year > 9999) {
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'))
        .toStdString();
  }
  return {static_cast<char>('0' + year / 1000),    static_cast<char>('0' + year / 100 % 10),
          static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10),
          static_cast<char>('0' + month / 10),     static_cast<char>('0' + month % 10),
          static_cast<char>('0' + day / 10),       static_cast<char>('0' + day % 10)};
}

}  // namespace

QDateTime CenturyWindow(const QDateTime& date) {
  if (!date.isValid()) return date;
  return AtMidnight(Windowed(date.date(), Clock::Today().year()));
}

QString DateToYmd(const QDateTime& date) {
  if (!date.isValid()) return QString(8, u' ');
  return QString::fromStdString(Ymd(Windowed(date.date(), Clock::Today().year())));
}

std::string DateToYmd(const QDate& date, int this_year) {
  if (!date.isValid()) return std::string(8, ' ');
  return Ymd(Windowed(date, this_year));
}

std::string FullDateToYmd(const QDate& date) {
  // No window is applied here; years outside 1..9999 give an empty string.
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return "";
  return Ymd(date);
}

QDateTime YmdToDate(const QString& text) {
  // Blank text gives the current time as well as the date, not midnight.
  if (text.trimmed().isEmpty()) return Clock::Now();
  const int year = ReadInteger(text.mid(0, 4));
  const int month = ReadInteger(text.mid(4, 2));
  const int day = ReadInteger(text.mid(6, 2));
  // Rejects year 0 and earlier, and days the month lacks, such as 20230229.
  if (year < 1 || !QDate::isValid(year, month, day)) throw ConversionError::InvalidDate(text);
  return AtMidnight(QDate(year, month, day));
}

QString TwoDigitDateFormat() { return TwoDigitDateFormat(LocaleFormats::ShortDateFormat()); }

QString TwoDigitDateFormat(const QString& short_format) {
  QString format = short_format.toUpper();
  // For each of M, D and Y, a first occurrence that is not doubled is doubled: "d/M/yyyy" becomes
  // "DD/MM/YYYY", and the Y run stays as it is.
  for (const QChar letter : {QChar(u'M'), QChar(u'D'), QChar(u'Y')}) {
    const qsizetype single = format.indexOf(letter);
    const qsizetype doubled = format.indexOf(QString(2, letter));
    if (single != doubled && single >= 0) format.insert(single + 1, letter);
  }
  return format;
}

namespace {

// n in at least `width` digits, zeros in front; n >= 0.
void AppendPadded(QString& text, int n, int width) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && len < 11);
  for (int i = len; i < width; ++i) text += u'0';
  while (len > 0) text += QChar(digits[--len]);
}

}  // namespace

QString FormatDate(const QDate& date, const QString& format) {
  QString text;
  text.reserve(format.size() + 4);
  qsizetype i = 0;
  while (i < format.size()) {
    const QChar c = format[i].toUpper();
    qsizetype end = i + 1;
    while (end < format.size() && format[end].toUpper() == c) ++end;
    const qsizetype run = end - i;
    // One letter gives the shortest form and two or more give two digits: 2024-03-05 with "D.M.YY"
    // gives "5.3.24", and with "DD/MM/YYYY" gives "05/03/2024".
    const int width = run >= 2 ? 2 : 1;
    if (c == u'D') {
      AppendPadded(text, date.day(), width);
    } else if (c == u'M') {
      AppendPadded(text, date.month(), width);
    } else if (c == u'Y') {
      if (run <= 2) {
        // Keeps the last two digits non-negative, so year -5 gives "95".
        AppendPadded(text, (date.year() % 100 + 100) % 100, 2);
      } else if (date.year() < 0) {
        text += u'-';
        AppendPadded(text, -date.year(), 3);
      } else {
        AppendPadded(text, date.year(), 4);
      }
    } else {
      text += format.mid(i, run);
    }
    i = end;
  }
  return text;
}

int DateNumber(const QDate& date) {
  return date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
}

// Reverses DateNumber: 20240305 gives 2024-03-05, and 0 gives an invalid date.
QDate DateOfNumber(int number) { return QDate(number / 10000, number / 100 % 100, number % 100); }

}  // namespace kpr
