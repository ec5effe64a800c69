// Bank statements as CSV: the file's rows (through libcsv, strict quoting),
// a layout guessed for a file the user has not mapped yet, and the
// statement read with a layout.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"
#include "statement/statement.h"

namespace kpr {

// 1-based column numbers, 0 when the file has no such column.
struct CsvColumns {
  int date = 0, payee = 0, memo = 0, check = 0, amount = 0, debit = 0, credit = 0, id = 0;

  friend bool operator==(const CsvColumns&, const CsvColumns&) = default;
};

struct CsvLayout {
  char delimiter = ',';  // , ; \t |
  int skip_lines = 0;    // physical lines before the header (a bank's preamble)
  bool header = true;    // the first row after the skipped lines names the columns
  DateOrder date_order = DateOrder::kMdy;
  DecimalMark decimal = DecimalMark::kPoint;
  TextEncoding encoding = TextEncoding::kUtf8;
  // An amount column, or a debit and/or a credit column: debit is money out
  // (written positive or negative, it becomes negative), credit money in.
  CsvColumns columns;

  friend bool operator==(const CsvLayout&, const CsvLayout&) = default;
};

// The columns as "date=1,payee=2,memo=3,check=4,amount=5" (or debit=N,
// credit=N in place of amount; id=N), for the command line and a saved
// profile. Parsing ignores case and blanks; it requires a date and either an
// amount or a debit and/or credit column, never both kinds, and refuses an
// unknown name or a name given twice (*error, when given, says which).
bool ParseCsvColumns(const QString& text, CsvColumns* out, QString* error);
// The text form of the columns in the order above, leaving out those at 0.
QString CsvColumnsText(const CsvColumns& columns);

// One row of cells, decoded, with its 1-based physical line: a row spans
// lines when a quoted cell holds a line break.
struct CsvRow {
  int line = 0;
  std::vector<QString> cells;
};

// The rows of the file, blank lines left out (a UTF-8 byte order mark is
// dropped). A malformed file is refused naming the file, line and column:
// "bank.csv: line 7, column 3: a quoted field is not closed", or a quote in
// the middle of an unquoted field, or text after a closing quote.
[[nodiscard]] Status ReadCsvRows(std::string_view bytes, const std::string& file, char delimiter,
                                 TextEncoding encoding, std::vector<CsvRow>* rows);
// The same for the rows after the first skip_lines physical lines, which
// are not read as CSV at all (a preamble need not be valid CSV); line
// numbers still count from the top of the file.
[[nodiscard]] Status ReadCsvRows(std::string_view bytes, const std::string& file, char delimiter,
                                 TextEncoding encoding, int skip_lines, std::vector<CsvRow>* rows);

// A layout proposed for the file: the encoding detected; the delimiter of
// , ; \t | that splits the most lines into the same number (>1) of cells;
// the lines above the table skipped as a preamble (the table starts at the
// first line naming two known columns, else at the header line above the
// first line with a date, else at that line, else at the first line of that
// many cells: a spreadsheet pads a preamble to the table's width); the
// table's first row a header when none of its cells is a date or an amount,
// its names matched to columns without regard to case (date, posted,
// booking date, datum; description, payee, name, details, narrative,
// merchant; memo, notes, reference, text; check, cheque, number; amount,
// value, betrag; debit, withdrawal, money out, paid out; credit, deposit,
// money in, paid in; id, transaction id, fitid; and a few more), the other
// columns found from the data (the first column of dates, of amounts with a
// decimal mark, of text); the date order and decimal mark detected from the
// data rows. Columns it cannot find stay 0.
CsvLayout GuessCsvLayout(std::string_view bytes, const std::string& file);

// The statement, one line per data row. A row whose date or amount cannot
// be read, that has neither amount nor debit/credit, or that has fewer cells
// than a mapped column needs goes into the problems (line, column, reason);
// a row whose cells are all blank is skipped. With both debit and credit
// filled the amount is credit minus debit. A payee left blank is the memo.
// Refuses a malformed file (see ReadCsvRows) and a layout without a date
// column or without an amount, debit or credit column.
[[nodiscard]] Status ParseCsvStatement(std::string_view bytes, const std::string& file,
                                       const CsvLayout& layout, Statement* out);

}  // namespace kpr
