/*
 * Maps each statement choice enum to the lowercase name used on the command line and in saved
 * profiles, and parses such names back. Each parser tries every value of its enum and compares the
 * normalized input with that value's name, so printing and parsing cannot drift apart. For
 * example, " QIF " becomes "qif" and gives kQif. An unknown name returns false and leaves *out
 * unchanged.
 */
#include "statement/statement_names.h"

namespace kpr {
namespace {

// Trims blanks and lowercases, so parsing ignores case and surrounding spaces.
QString Normal(const QString& name) { return name.trimmed().toLower(); }

}  // namespace

QString StatementFormatName(StatementFormat format) {
  switch (format) {
    case StatementFormat::kCsv:
      return QStringLiteral("csv");
    case StatementFormat::kOfx:
      return QStringLiteral("ofx");
    case StatementFormat::kQfx:
      return QStringLiteral("qfx");
    case StatementFormat::kQif:
      return QStringLiteral("qif");
  }
  // Reached only for a value outside the listed enumerators, which yields an empty name.
  return QString();
}

bool ParseStatementFormatName(const QString& name, StatementFormat* out) {
  // A new format must be added both to this list and to the switch above, or its name will never
  // parse.
  for (StatementFormat f :
       {StatementFormat::kCsv, StatementFormat::kOfx, StatementFormat::kQfx, StatementFormat::kQif}) {
    if (Normal(name) == StatementFormatName(f)) {
      *out = f;
      return true;
    }
  }
  return false;
}

QString DateOrderName(DateOrder order) {
  switch (order) {
    case DateOrder::kDmy:
      return QStringLiteral("dmy");
    case DateOrder::kMdy:
      return QStringLiteral("mdy");
    case DateOrder::kYmd:
      return QStringLiteral("ymd");
  }
  return QString();
}

bool ParseDateOrderName(const QString& name, DateOrder* out) {
  for (DateOrder o : {DateOrder::kDmy, DateOrder::kMdy, DateOrder::kYmd}) {
    if (Normal(name) == DateOrderName(o)) {
      *out = o;
      return true;
    }
  }
  return false;
}

QString DateOrderDescription(DateOrder order) {
  switch (order) {
    case DateOrder::kDmy:
      return QStringLiteral("day/month/year");
    case DateOrder::kMdy:
      return QStringLiteral("month/day/year");
    case DateOrder::kYmd:
      return QStringLiteral("year/month/day");
  }
  return QString();
}

QString DecimalMarkName(DecimalMark mark) {
  // Every value other than kComma is named "point".
  return mark == DecimalMark::kComma ? QStringLiteral("comma") : QStringLiteral("point");
}

bool ParseDecimalMarkName(const QString& name, DecimalMark* out) {
  const QString n = Normal(name);
  if (n == QLatin1String("point")) {
    *out = DecimalMark::kPoint;
  } else if (n == QLatin1String("comma")) {
    *out = DecimalMark::kComma;
  } else {
    return false;
  }
  return true;
}

QString EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return QStringLiteral("utf-8");
    case TextEncoding::kLatin1:
      return QStringLiteral("latin-1");
    case TextEncoding::kCp1252:
      return QStringLiteral("cp1252");
  }
  return QString();
}

}  // namespace kpr
