/*
 * Reads the dates and amounts found in statement text. WithoutTime and SplitDate take a date apart
 * into three digit fields and two separators, and FromFields puts them together under one
 * DateOrder. DetectDateOrder tries each order on a column of texts and uses HintsOf to choose
 * among those that read them all. An amount is first tried by PlainAmount. Failing that,
 * ParseStatementAmount peels off sign, parentheses, CR/DR and currency in any order, and
 * ParseUnsignedAmount reads what is left. DetectDecimalMark votes on which mark a column uses.
 */
#include "statement/statement_values.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace kpr {
namespace {

// ASCII digits only, so digits of other scripts are never read as numbers.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool AllDigits(const QString& s) {
  for (const QChar c : s) {
    if (!IsDigit(c)) return false;
  }
  // An empty string is not all digits.
  return !s.isEmpty();
}

// A date's three digit fields as written, and the two separators between
// them (' ' for blanks alone).
struct DateFields {
  std::array<QString, 3> field;
  std::array<QChar, 2> sep;
};

bool IsDateSeparator(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('\'');
}

// A time of day after the date, which the date ignores.
QString WithoutTime(const QString& text) {
  // Example: "2026-01-05T14:30:00Z" becomes "2026-01-05", and "1/5/26 2:30 PM" becomes "1/5/26".
  static const QRegularExpression time(
      QStringLiteral("(?:[T ]+)\\d{1,2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?\\s*(?:[aApP][mM])?\\s*"
                     "(?:Z|[+-]\\d{2}:?\\d{2})?$"));
  const QRegularExpressionMatch m = time.match(text);
  return m.hasMatch() ? text.left(m.capturedStart()) : text;
}

// Each field is 1 to 4 digits. Between fields comes either a separator, with blanks around it
// allowed, or at least one blank. Example: "1/ 5'26" gives fields "1", "5", "26" and separators
// '/' and '\''.
bool SplitDate(const QString& text, DateFields* f) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      // QIF pads fields with blanks ("1/ 5'26"), so blanks may surround a separator.
      const qsizetype blanks = i;
      while (i < n && text[i] == QLatin1Char(' ')) ++i;
      QChar sep = QLatin1Char(' ');
      if (i < n && IsDateSeparator(text[i])) {
        sep = text[i++];
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
      } else if (i == blanks) {
        // Neither blank nor separator, as in "1/5x26": not a date.
        return false;
      }
      f->sep[k - 1] = sep;
    }
    const qsizetype start = i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == start || i - start > 4) return false;
    f->field[k] = text.mid(start, i - start);
  }
  // Any text left after the third field, such as a time WithoutTime missed, makes it not a date.
  if (i != n) return false;
  if (f->sep[0] == QLatin1Char('\'')) return false;
  // The apostrophe is allowed only as the second separator. Otherwise both separators must match,
  // so "1/5-26" is refused and "1 5 26" is read.
  return f->sep[1] == QLatin1Char('\'') || f->sep[0] == f->sep[1];
}

QDate FromFields(const DateFields& f, DateOrder order) {
  // Where day, month and year stand, by DateOrder (kDmy, kMdy, kYmd).
  static constexpr int kAt[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}};
  // The table's rows are indexed by the enum's value, so they must follow the enum's order.
  const int* at = kAt[static_cast<int>(order)];
  const QString* day = &f.field[at[0]];
  const QString* month = &f.field[at[1]];
  const QString* year = &f.field[at[2]];
  // Day and month take at most 2 digits, so a 4-digit field can only be the year.
  if (day->size() > 2 || month->size() > 2) return QDate();
  const bool apostrophe = f.sep[1] == QLatin1Char('\'');
  // The apostrophe year is written last, so an order with the year first is refused.
  if (apostrophe && order == DateOrder::kYmd) return QDate();
  int y = year->toInt();
  if (apostrophe) {
    if (year->size() <= 2) {
      // After an apostrophe, a year of 1 or 2 digits falls in the 2000s: "'5" gives 2005.
      y += 2000;
    } else if (year->size() != 4) {
      return QDate();
    }
  } else if (year->size() == 2) {
    // Two-digit years pivot at 70: "69" gives 2069 and "70" gives 1970. Years of 1 or 3 digits are
    // refused.
    y += y < 70 ? 2000 : 1900;
  } else if (year->size() != 4) {
    return QDate();
  }
  const QDate date(y, month->toInt(), day->toInt());
  // QDate checks the calendar, so 31 February gives an empty date.
  return date.isValid() ? date : QDate();
}

// How a date text's fields lean, for choosing among orders that all read it.
struct DateHints {
  bool four_digit_first = false;
  bool first_over_12 = false;
  bool second_over_12 = false;
  bool dotted = false;  // d.m.y: written so only where the day comes first
};

DateHints HintsOf(const QString& text) {
  DateHints h;
  const QString t = WithoutTime(text.trimmed());
  // Eight bare digits are read as yyyymmdd, so only four_digit_first is set.
  if (t.size() == 8 && AllDigits(t)) {
    h.four_digit_first = true;
    return h;
  }
  DateFields f;
  if (!SplitDate(t, &f)) return h;
  h.four_digit_first = f.field[0].size() == 4;
  h.first_over_12 = f.field[0].toInt() > 12;
  h.second_over_12 = f.field[1].toInt() > 12;
  // A dot is a hint only when the first field is not a 4-digit year.
  h.dotted = !h.four_digit_first && t.contains(QLatin1Char('.'));
  return h;
}

bool IsBlankLike(QChar c) {
  // A space, a tab, or one of three other Unicode space characters used in amounts.
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2007) ||
         c == QLatin1Char('\t');
}

// The length of a currency at the start (at_end false) or end of text, 0
// when none.
qsizetype CurrencyLength(const QString& text, bool at_end) {
  static const QRegularExpression prefix(
      QStringLiteral("^(?:[A-Z]{0,2}[\u20AC$\u00A3\u00A5\u20B9]|[A-Z]{3}(?![A-Za-z]))"));
  static const QRegularExpression suffix(
      QStringLiteral("(?:[A-Z]{0,2}[\u20AC$\u00A3\u00A5\u20B9]|(?<![A-Za-z])[A-Z]{3})$"));
  const QRegularExpressionMatch m = (at_end ? suffix : prefix).match(text);
  return m.hasMatch() ? m.capturedLength() : 0;
}

// "CR" or "DR" at the end, as some banks mark money in and out.
int CreditDebitSuffix(const QString& text) {
  if (text.size() < 3) return 0;
  const QString tail = text.right(2).toUpper();
  const QChar before = text[text.size() - 3];
  // A digit or blank must come before the letters, so "12.00CR" and "12.00 cr" count but a word
  // ending in "cr" does not.
  if (!IsDigit(before) && !IsBlankLike(before)) return 0;
  if (tail == QLatin1String("CR")) return 1;
  if (tail == QLatin1String("DR")) return -1;
  return 0;
}

// The digits of a whole number written with thousands separators, or ""
// when the grouping is wrong. Groups: 1-3 digits first, then 2 or 3 (as in
// India), the last always 3.
QString UngroupedDigits(const QString& whole, QChar group) {
  const QStringList groups = whole.split(group);
  // Example with ',': "1,23,456" gives "123456"; "12,34" (last group of 2) and "1234,567" (first
  // group of 4) give "".
  if (groups.size() == 1) return AllDigits(whole) ? whole : QString();
  QString digits;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const QString& g = groups[i];
    if (!AllDigits(g)) return QString();
    const bool first = i == 0, last = i == groups.size() - 1;
    if (first ? g.size() > 3 : last ? g.size() != 3 : g.size() < 2 || g.size() > 3) return QString();
    digits += g;
  }
  return digits;
}

bool IsGroupSeparator(QChar c, QChar other_mark) {
  // The mark not used as the decimal, a space, an apostrophe or a right single quote may group
  // thousands.
  return c == other_mark || c == QLatin1Char(' ') || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The number without sign or currency, in cents.
bool ParseUnsignedAmount(const QString& body, DecimalMark mark, qint64* cents) {
  const QChar point = mark == DecimalMark::kPoint ? QLatin1Char('.') : QLatin1Char(',');
  const QChar other = mark == DecimalMark::kPoint ? QLatin1Char(',') : QLatin1Char('.');
  // More than one decimal mark means this is not an amount under this mark.
  if (body.count(point) > 1) return false;
  const qsizetype at = body.indexOf(point);
  const QString whole = at < 0 ? body : body.left(at);
  const QString fraction = at < 0 ? QString() : body.mid(at + 1);
  if (!fraction.isEmpty() && !AllDigits(fraction)) return false;
  if (whole.isEmpty() && fraction.isEmpty()) return false;

  QChar group;
  for (const QChar c : whole) {
    if (IsDigit(c)) continue;
    // Only one kind of group separator per number, so "1.234 567" is refused.
    if (!IsGroupSeparator(c, other) || (!group.isNull() && c != group)) return false;
    group = c;
  }
  QString digits = whole;
  if (!group.isNull()) {
    digits = UngroupedDigits(whole, group);
    // Example with kComma: "1 234,50" has whole "1 234", which becomes "1234", and then 123450
    // cents.
    if (digits.isEmpty()) return false;
  }
  // Decimals past two are allowed only as zeros: "12.500" gives 1250, and "12.505" is refused.
  for (qsizetype i = 2; i < fraction.size(); ++i) {
    if (fraction[i] != QLatin1Char('0')) return false;
  }
  qsizetype lead = 0;
  while (lead < digits.size() && digits[lead] == QLatin1Char('0')) ++lead;
  // Leading zeros are removed before the 15-digit limit, so "000012" counts as 2 digits.
  digits.remove(0, lead);
  if (digits.size() > 15) return false;  // 10^15 or more does not fit in cents comfortably
  qint64 value = 0;
  for (const QChar c : digits) value = value * 10 + (c.unicode() - '0');
  // The fraction is padded or cut to two digits: "5" gives 50 cents, and none gives 0. ",5" alone
  // reads as 50 cents.
  const QString cents_text = (fraction + QStringLiteral("00")).left(2);
  *cents = value * 100 + cents_text.toInt();
  return true;
}

}  // namespace

QDate ParseStatementDate(const QString& text, DateOrder order) {
  const QString t = WithoutTime(text.trimmed());
  // Eight bare digits are yyyymmdd whatever the order: "20260105" is 5 January 2026.
  if (t.size() == 8 && AllDigits(t)) {
    const QDate date(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    return date.isValid() ? date : QDate();
  }
  DateFields f;
  if (!SplitDate(t, &f)) return QDate();
  return FromFields(f, order);
}

bool DetectDateOrder(const std::vector<QString>& texts, DateOrder* out) {
  bool reads[3] = {true, true, true};
  const DateOrder orders[3] = {DateOrder::kMdy, DateOrder::kDmy, DateOrder::kYmd};
  DateHints seen;
  bool any = false;
  for (const QString& text : texts) {
    if (text.trimmed().isEmpty()) continue;
    any = true;
    for (int i = 0; i < 3; ++i) {
      // An order drops out the first time it fails to read a non-blank text and never comes back.
      if (reads[i] && !ParseStatementDate(text, orders[i]).isValid()) reads[i] = false;
    }
    const DateHints h = HintsOf(text);
    seen.four_digit_first |= h.four_digit_first;
    seen.first_over_12 |= h.first_over_12;
    seen.second_over_12 |= h.second_over_12;
    seen.dotted |= h.dotted;
  }
  // With only blank texts there is nothing to go on: false, and out is left untouched.
  if (!any) return false;
  const bool mdy = reads[0], dmy = reads[1], ymd = reads[2];
  // The hints are checked in a fixed precedence. Example: "13/01/26" and "02/03/26" rule out kMdy,
  // since month 13 fails; kDmy reads both and a first field above 12 was seen, so kDmy is chosen.
  if (ymd && seen.four_digit_first) {
    *out = DateOrder::kYmd;
  } else if (dmy && seen.first_over_12) {
    *out = DateOrder::kDmy;
  } else if (mdy && seen.second_over_12) {
    *out = DateOrder::kMdy;
  } else if (dmy && seen.dotted) {
    *out = DateOrder::kDmy;
  } else if (mdy || dmy || ymd) {
    *out = mdy ? DateOrder::kMdy : dmy ? DateOrder::kDmy : DateOrder::kYmd;
  } else {
    return false;
  }
  return true;
}

namespace {

// The usual amount, a plain number with an optional sign before it and at
// most two decimals ("-45.99", "1200"), read without the general peeling;
// false for anything else, which the general reading then takes.
bool PlainAmount(const QString& text, DecimalMark mark, Money* out) {
  const QChar decimal = mark == DecimalMark::kPoint ? QLatin1Char('.') : QLatin1Char(',');
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool negative = false;
  // At most one leading sign; a trailing sign or a currency makes the quick reading fail.
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
  qint64 whole = 0;
  qsizetype digits = 0;
  for (; i < n && IsDigit(text[i]) && digits < 13; ++i, ++digits) whole = whole * 10 + text[i].digitValue();
  // At most 12 digits before the mark; a longer number is left to the general reading.
  if (digits == 0 || digits >= 13) return false;
  qint64 cents = whole * 100;
  if (i < n && text[i] == decimal) {
    ++i;
    if (i < n && IsDigit(text[i])) cents += 10 * text[i++].digitValue();
    else return false;
    if (i < n && IsDigit(text[i])) cents += text[i++].digitValue();
  }
  if (i != n) return false;
  *out = Money::FromCents(negative ? -cents : cents);
  return true;
}

}  // namespace

bool ParseStatementAmount(const QString& text, DecimalMark mark, Money* out) {
  if (PlainAmount(text, mark, out)) return true;
  QString t;
  t.reserve(text.size());
  for (const QChar c : text) {
    // Every kind of blank becomes ' ' and the Unicode minus sign becomes '-', so the peeling below
    // sees only these.
    t += IsBlankLike(c) ? QLatin1Char(' ') : c == QChar(0x2212) ? QLatin1Char('-') : c;
  }
  bool negative = false, signed_already = false, currency = false;
  // Sign, parentheses and currency come in any order around the number:
  // peel them off one at a time.
  for (bool changed = true; changed;) {
    changed = false;
    t = t.trimmed();
    if (t.isEmpty()) return false;
    const QChar first = t.front(), last = t.back();
    // Longer than "()", so empty parentheses are not read as a negative zero.
    if (!signed_already && first == QLatin1Char('(') && last == QLatin1Char(')') && t.size() > 2) {
      negative = signed_already = changed = true;
      t = t.mid(1, t.size() - 2);
    } else if (!signed_already && (first == QLatin1Char('-') || first == QLatin1Char('+'))) {
      negative = first == QLatin1Char('-');
      signed_already = changed = true;
      t.remove(0, 1);
    } else if (!signed_already && (last == QLatin1Char('-') || last == QLatin1Char('+'))) {
      negative = last == QLatin1Char('-');
      signed_already = changed = true;
      t.chop(1);
    } else if (const int cd = signed_already ? 0 : CreditDebitSuffix(t); cd != 0) {
      negative = cd < 0;
      signed_already = changed = true;
      t.chop(2);
    } else if (const qsizetype n = currency ? 0 : CurrencyLength(t, false); n > 0) {
      currency = changed = true;
      t.remove(0, n);
    } else if (const qsizetype m = currency ? 0 : CurrencyLength(t, true); m > 0) {
      currency = changed = true;
      t.chop(m);
    }
  }
  qint64 cents = 0;
  if (!ParseUnsignedAmount(t, mark, &cents)) return false;
  *out = Money::FromCents(negative ? -cents : cents);
  return true;
}

DecimalMark DetectDecimalMark(const std::vector<QString>& texts) {
  int votes_point = 0, votes_comma = 0, reads_point = 0, reads_comma = 0;
  for (const QString& text : texts) {
    if (text.trimmed().isEmpty()) continue;
    // The last '.' or ',' is taken as the candidate decimal mark.
    const qsizetype at = std::max(text.lastIndexOf(QLatin1Char('.')), text.lastIndexOf(QLatin1Char(',')));
    qsizetype digits = 0;
    while (at >= 0 && at + 1 + digits < text.size() && IsDigit(text[at + 1 + digits])) ++digits;
    // A mark followed by 1 or 2 digits votes for itself: "12,5" votes comma and "1,234.56" votes
    // point. With no mark at all, no digits are counted and there is no vote.
    if (digits == 1 || digits == 2) ++(text[at] == QLatin1Char('.') ? votes_point : votes_comma);
    // A lone mark before three digits ("1.234") reads either way: no evidence.
    if (digits == 3 && text.count(QLatin1Char('.')) + text.count(QLatin1Char(',')) == 1) continue;
    Money unused;
    if (ParseStatementAmount(text, DecimalMark::kPoint, &unused)) ++reads_point;
    if (ParseStatementAmount(text, DecimalMark::kComma, &unused)) ++reads_comma;
  }
  if (votes_point > 0 && votes_comma == 0) return DecimalMark::kPoint;
  if (votes_comma > 0 && votes_point == 0) return DecimalMark::kComma;
  // Votes for both marks with equal readings: the majority vote wins, and a tie goes to the point.
  if (votes_point > 0 && reads_point == reads_comma) {
    return votes_comma > votes_point ? DecimalMark::kComma : DecimalMark::kPoint;
  }
  // Both seen, or neither: the mark that reads more of the texts.
  return reads_comma > reads_point ? DecimalMark::kComma : DecimalMark::kPoint;
}

}  // namespace kpr
