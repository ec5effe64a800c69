// Dates as typed text and as "yyyymmdd" key text.
//
// A date-time value is a local QDateTime. Typed dates use the short date
// format of LocaleFormats; the tables and their index keys hold eight digits
// "yyyymmdd". Two-digit typed years are kept inside a window of a hundred
// years around today by CenturyWindow before they are stored.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <string>

namespace kpr {

// The date moved by a hundred years into [this year - 40, this year + 60),
// at midnight. "This year" is Clock's. An invalid date stays invalid.
// Throws ConversionError when the moved date does not exist (29 February of
// a year that is not a leap year).
QDateTime CenturyWindow(const QDateTime& date);

// CenturyWindow(date) as eight digits "yyyymmdd"; no time. Eight blanks for
// an invalid date.
QString DateToYmd(const QDateTime& date);
// The same for a date at midnight, this_year standing for Clock's: for many
// dates at once, without a local time conversion for each (ASCII text).
std::string DateToYmd(const QDate& date, int this_year);

// A full date as it stands (no window: a date read from a table, not typed
// with two digits) as eight digits "yyyymmdd". "" for an invalid date or
// one outside the years 1 to 9999, which eight digits cannot hold.
std::string FullDateToYmd(const QDate& date);

// Key text to a date: blank text (only blanks) is Clock::Now(); otherwise
// characters 1-4, 5-6 and 7-8 are year, month and day, and the result is that
// date at midnight. No window is applied. Throws ConversionError: "'<part>'
// is not a valid integer value" when a part is not a number, "'<text>' is
// not a valid date" when the date does not exist.
QDateTime YmdToDate(const QString& text);

// The short date format of LocaleFormats in capital letters with one-letter
// day, month and year doubled: the format of the dates in report rows.
QString TwoDigitDateFormat();
// The same for a given format ("M/d/yy" gives "MM/DD/YY", "dd/MM/yyyy" gives
// "DD/MM/YYYY").
QString TwoDigitDateFormat(const QString& short_format);

// The date written in a format made of "D", "M" and "Y" runs of either case
// (as TwoDigitDateFormat returns) and literal separators.
QString FormatDate(const QDate& date, const QString& format);

// yyyymmdd of a date as a number, for comparing dates cheaply in passes
// over many records; 0 for a null date.
int DateNumber(const QDate& date);
// The date of a yyyymmdd number.
QDate DateOfNumber(int number);

}  // namespace kpr
