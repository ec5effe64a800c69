// Dates and amounts as banks write them in statement files, shared by the
// readers. Nothing here depends on the locale: the order of a date's fields
// and an amount's decimal mark are always given or detected.
#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "statement/statement.h"
#include "text/money.h"

namespace kpr {

// A date with its fields in `order`: day and month of 1 or 2 digits, a year
// of 2 digits (00-69 is 20xx, 70-99 is 19xx) or 4, separated by one of
// / - . or blanks (the same one twice). Also eight digits yyyymmdd with no
// separator, whatever the order, and QIF's "1/ 5'26" where the apostrophe
// before the year means 20xx. A time after the date ("2026-01-31 10:15",
// "2026-01-31T10:15:00") is ignored. An invalid QDate when not a date.
QDate ParseStatementDate(const QString& text, DateOrder order);

// The order in which every non-blank text reads as a date; where several
// do, a 4-digit first field means ymd, a first field over 12 means dmy, a
// second field over 12 means mdy, dates written with dots (31.12.26) mean
// dmy, and a tie is mdy (then dmy, then ymd).
// false when no order reads them all (or no text has anything in it).
bool DetectDateOrder(const std::vector<QString>& texts, DateOrder* out);

// An amount: the number with the decimal mark given (at most two decimals
// unless the further ones are zeros) and thousands separators (the other
// mark, a blank or an apostrophe, in groups of three); around it a currency
// (€ $ £ ¥ ₹, US$, or a three-letter code in capitals such as EUR), a sign before or
// after, parentheses for a negative amount, or a trailing "CR" (money in)
// or "DR" (money out). false when it is none of that or when it does not
// fit in cents (|amount| >= 10^15).
bool ParseStatementAmount(const QString& text, DecimalMark mark, Money* out);

// The decimal mark of the amounts: a number whose last mark is followed by
// one or two digits decides; with no such number, the mark that reads every
// non-blank text; when both do ("1.234" alone), kPoint.
DecimalMark DetectDecimalMark(const std::vector<QString>& texts);

}  // namespace kpr
