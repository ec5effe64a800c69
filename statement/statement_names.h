// The names of the statement choices on the command line and in a saved
// import profile: "csv" "ofx" "qfx" "qif", "dmy" "mdy" "ymd", "point"
// "comma", "utf-8" "latin-1" "cp1252". Parsing ignores case and blanks
// around the name.
#pragma once

#include <QString>

#include "statement/statement.h"

namespace kpr {

QString StatementFormatName(StatementFormat format);
bool ParseStatementFormatName(const QString& name, StatementFormat* out);

QString DateOrderName(DateOrder order);
bool ParseDateOrderName(const QString& name, DateOrder* out);
// "day/month/year" and so on, for messages.
QString DateOrderDescription(DateOrder order);

QString DecimalMarkName(DecimalMark mark);
bool ParseDecimalMarkName(const QString& name, DecimalMark* out);

// The name ParseEncodingName (text_decoding.h) reads back.
QString EncodingName(TextEncoding encoding);

}  // namespace kpr
