/*
 * Converts a CSV layout to its stored profile record and back. ProfileOf writes each setting as a
 * short text code. LayoutOf reads the codes back and refuses any value outside the set ProfileOf
 * can write, naming the profile and its record number.
 */
#include "statement/bank_profile.h"

#include "statement/statement_names.h"
#include "statement/text_decoding.h"

namespace kpr {

BankProfileRecord ProfileOf(const QString& name, const CsvLayout& layout) {
  BankProfileRecord p;
  p.ProfName = name.trimmed();
  // A tab is stored as "T"; any other delimiter is stored as its own character.
  p.Delim = layout.delimiter == '\t' ? QStringLiteral("T") : QString(QChar(layout.delimiter));
  p.SkipLines = layout.skip_lines;
  p.HasHeader = layout.header;
  p.DateOrd = DateOrderName(layout.date_order);
  p.DecMark = layout.decimal == DecimalMark::kComma ? QStringLiteral(",") : QStringLiteral(".");
  p.Encoding = EncodingName(layout.encoding);
  p.Columns = CsvColumnsText(layout.columns);
  return p;
}

Status LayoutOf(const BankProfileRecord& p, CsvLayout* layout) {
  auto bad = [&](const QString& what) {
    return Status::Corruption("The import profile \"" + p.ProfName.toStdString() + "\" in " +
                              kBankProfileTable + ".dbf (record " + std::to_string(p.recno) +
                              "): " + what.toStdString());
  };
  CsvLayout l;
  if (p.Delim == "T") {
    l.delimiter = '\t';
  } else if (p.Delim == "," || p.Delim == ";" || p.Delim == "|") {
    // The string equals one of the one-character separators, so front() is its only character.
    l.delimiter = p.Delim.front().toLatin1();
  } else {
    return bad("the separator \"" + p.Delim + "\" is not one of , ; | or T (tab)");
  }
  if (p.SkipLines < 0 || p.SkipLines > 999) return bad("the lines to skip are not 0 to 999");
  l.skip_lines = p.SkipLines;
  l.header = p.HasHeader;
  if (!ParseDateOrderName(p.DateOrd, &l.date_order)) return bad("the date order \"" + p.DateOrd + "\" is not dmy, mdy or ymd");
  if (p.DecMark == ",") {
    l.decimal = DecimalMark::kComma;
  } else if (p.DecMark == ".") {
    l.decimal = DecimalMark::kPoint;
  } else {
    return bad("the decimal mark \"" + p.DecMark + "\" is neither . nor ,");
  }
  if (!ParseEncodingName(p.Encoding, &l.encoding)) return bad("the encoding \"" + p.Encoding + "\" is not known");
  QString error;
  if (!ParseCsvColumns(p.Columns, &l.columns, &error)) return bad(error);
  *layout = l;
  return Status::OK();
}

}  // namespace kpr
