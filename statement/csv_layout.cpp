// The columns' text form and GuessCsvLayout.
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <map>

#include "statement/csv_lines.h"
#include "statement/csv_statement.h"
#include "statement/statement_values.h"
#include "statement/text_decoding.h"

namespace kpr {
namespace {

struct ColumnField {
  const char* name;
  int CsvColumns::*member;
};

constexpr std::array<ColumnField, 8> kColumnFields = {{
    {"date", &CsvColumns::date},
    {"payee", &CsvColumns::payee},
    {"memo", &CsvColumns::memo},
    {"check", &CsvColumns::check},
    {"amount", &CsvColumns::amount},
    {"debit", &CsvColumns::debit},
    {"credit", &CsvColumns::credit},
    {"id", &CsvColumns::id},
}};

constexpr const char* kColumnNames = "date, payee, memo, check, amount, debit, credit, id";

// Header names banks use, by column, compared after Normalised().
struct HeaderNames {
  int CsvColumns::*member;
  std::vector<const char*> names;
};

const std::vector<HeaderNames>& KnownHeaders() {
  static const std::vector<HeaderNames> headers = {
      {&CsvColumns::date,
       {"date", "posted", "booking date", "transaction date", "datum", "posting date", "date posted",
        "posted date", "trans date", "trans. date", "value date", "buchungstag", "buchungsdatum"}},
      {&CsvColumns::payee,
       {"description", "payee", "name", "details", "narrative", "merchant", "payee name",
        "transaction description"}},
      {&CsvColumns::memo, {"memo", "notes", "reference", "text", "verwendungszweck"}},
      {&CsvColumns::check,
       {"check", "cheque", "check number", "cheque number", "number", "check no", "check #"}},
      {&CsvColumns::amount, {"amount", "value", "betrag", "transaction amount"}},
      {&CsvColumns::debit,
       {"debit", "withdrawal", "money out", "paid out", "debit amount", "withdrawals", "debits"}},
      {&CsvColumns::credit,
       {"credit", "deposit", "money in", "paid in", "credit amount", "deposits", "credits"}},
      {&CsvColumns::id, {"id", "transaction id", "fitid"}},
  };
  return headers;
}

// A header cell as compared: lower case, single blanks, without quotes, a
// trailing colon or a unit in parentheses ("Amount (EUR)").
QString Normalised(const QString& cell) {
  static const QRegularExpression unit(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
  QString t = cell.toLower();
  t.replace(QLatin1Char('_'), QLatin1Char(' '));
  t.remove(QLatin1Char('"'));
  t.remove(unit);
  t = t.simplified();
  while (t.endsWith(QLatin1Char(':')) || t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t;
}

constexpr std::array<DateOrder, 3> kOrders = {DateOrder::kDmy, DateOrder::kMdy, DateOrder::kYmd};

bool IsDateOrAmount(const QString& cell) {
  if (cell.trimmed().isEmpty()) return false;
  Money unused;
  for (DateOrder o : kOrders) {
    if (ParseStatementDate(cell, o).isValid()) return true;
  }
  return ParseStatementAmount(cell, DecimalMark::kPoint, &unused) ||
         ParseStatementAmount(cell, DecimalMark::kComma, &unused);
}

// At least nine in ten of the texts read as dates in one order.
bool MostlyDates(const std::vector<QString>& texts) {
  for (DateOrder o : kOrders) {
    size_t read = 0;
    for (const QString& t : texts) read += ParseStatementDate(t, o).isValid() ? 1 : 0;
    if (read * 10 >= texts.size() * 9) return true;
  }
  return false;
}

bool HasLetter(const QString& cell) {
  return std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.isLetter(); });
}

bool LooksLikeHeader(const CsvRow& row) {
  return std::none_of(row.cells.begin(), row.cells.end(), IsDateOrAmount) &&
         std::any_of(row.cells.begin(), row.cells.end(), HasLetter);
}

// The non-blank cells of one column (1-based) over the data rows.
std::vector<QString> ColumnCells(const std::vector<CsvRow>& rows, int column) {
  std::vector<QString> cells;
  if (column <= 0) return cells;
  for (const CsvRow& row : rows) {
    if (static_cast<size_t>(column) <= row.cells.size() && !row.cells[column - 1].trimmed().isEmpty()) {
      cells.push_back(row.cells[column - 1]);
    }
  }
  return cells;
}

// The order that reads the most of the texts, for data where none reads all.
DateOrder MostReadingOrder(const std::vector<QString>& texts) {
  DateOrder best = DateOrder::kMdy;
  size_t best_count = 0;
  for (DateOrder o : {DateOrder::kMdy, DateOrder::kDmy, DateOrder::kYmd}) {
    const auto n = static_cast<size_t>(std::count_if(
        texts.begin(), texts.end(), [o](const QString& t) { return ParseStatementDate(t, o).isValid(); }));
    if (n > best_count) {
      best = o;
      best_count = n;
    }
  }
  return best;
}

bool IsUsed(const CsvColumns& c, int column) {
  return std::any_of(kColumnFields.begin(), kColumnFields.end(),
                     [&](const ColumnField& f) { return c.*f.member == column; });
}

void MatchHeader(const CsvRow& header, CsvColumns* c) {
  for (size_t i = 0; i < header.cells.size(); ++i) {
    const QString name = Normalised(header.cells[i]);
    const int column = static_cast<int>(i) + 1;
    for (const HeaderNames& h : KnownHeaders()) {
      if (c->*h.member != 0) continue;
      if (std::any_of(h.names.begin(), h.names.end(),
                      [&](const char* n) { return name == QLatin1String(n); })) {
        c->*h.member = column;
        break;
      }
    }
  }
  if (c->amount != 0) c->debit = c->credit = 0;
}

// Columns the header did not name, found from what the data holds: the date
// in the first column of dates, the amount in the first column of numbers
// with a decimal mark, the payee in the first column with letters.
void MatchData(const std::vector<CsvRow>& data, size_t width, CsvColumns* c) {
  const int columns = static_cast<int>(width);
  for (int col = 1; c->date == 0 && col <= columns; ++col) {
    DateOrder unused;
    const std::vector<QString> cells = ColumnCells(data, col);
    // Nearly every cell a date in one order: a bad date or two (02/30)
    // must not hide the column; their rows are then listed as problems.
    if (!IsUsed(*c, col) && !cells.empty() &&
        (DetectDateOrder(cells, &unused) || MostlyDates(cells))) {
      c->date = col;
    }
  }
  for (int col = 1; c->amount == 0 && c->debit == 0 && c->credit == 0 && col <= columns; ++col) {
    const std::vector<QString> cells = ColumnCells(data, col);
    if (IsUsed(*c, col) || cells.empty()) continue;
    const DecimalMark mark = DetectDecimalMark(cells);
    bool amounts = true, marked = false;
    for (const QString& cell : cells) {
      Money unused;
      amounts = amounts && ParseStatementAmount(cell, mark, &unused);
      marked = marked || cell.contains(QLatin1Char('.')) || cell.contains(QLatin1Char(','));
    }
    if (amounts && marked) c->amount = col;
  }
  for (int col = 1; c->payee == 0 && col <= columns; ++col) {
    const std::vector<QString> cells = ColumnCells(data, col);
    if (!IsUsed(*c, col) && std::any_of(cells.begin(), cells.end(), HasLetter)) c->payee = col;
  }
}

size_t KnownHeaderNames(const CsvRow& row) {
  return static_cast<size_t>(std::count_if(row.cells.begin(), row.cells.end(), [](const QString& cell) {
    const QString name = Normalised(cell);
    return std::any_of(KnownHeaders().begin(), KnownHeaders().end(), [&](const HeaderNames& h) {
      return std::any_of(h.names.begin(), h.names.end(),
                         [&](const char* n) { return name == QLatin1String(n); });
    });
  }));
}

bool HasDate(const CsvRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](const QString& cell) {
    return std::any_of(kOrders.begin(), kOrders.end(),
                       [&](DateOrder o) { return ParseStatementDate(cell, o).isValid(); });
  });
}

// The lines above the header, given the lines of the file's usual width
// (each row's line 0-based). A spreadsheet pads a preamble to the width of
// the table, so the first of them need not start it: the table starts at
// a line naming two known columns, else at the line above the first date
// if that looks like a header, else at the first date, else at the first.
int PreambleLines(const std::vector<CsvRow>& rows) {
  if (rows.empty()) return 0;
  for (const CsvRow& row : rows) {
    if (KnownHeaderNames(row) >= 2) return row.line;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!HasDate(rows[i])) continue;
    const bool header_above = i > 0 && rows[i - 1].line == rows[i].line - 1 && LooksLikeHeader(rows[i - 1]);
    return header_above ? rows[i - 1].line : rows[i].line;
  }
  return rows.front().line;
}

}  // namespace

bool ParseCsvColumns(const QString& text, CsvColumns* out, QString* error) {
  auto refuse = [error](const QString& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  CsvColumns c;
  for (const QString& entry : text.split(QLatin1Char(','))) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    const QString name = entry.left(eq).trimmed().toLower();
    bool ok = false;
    const int column = eq < 0 ? 0 : entry.mid(eq + 1).trimmed().toInt(&ok);
    if (eq < 0 || !ok || column < 1 || column > 1000) {
      return refuse(
          QStringLiteral("\"%1\" is not name=column (a column from 1 to 1000)").arg(entry.trimmed()));
    }
    const auto field = std::find_if(kColumnFields.begin(), kColumnFields.end(),
                                    [&](const ColumnField& f) { return name == QLatin1String(f.name); });
    if (field == kColumnFields.end()) {
      return refuse(
          QStringLiteral("\"%1\" is not a column name (%2)").arg(name, QLatin1String(kColumnNames)));
    }
    if (c.*field->member != 0) return refuse(QStringLiteral("the %1 column is given twice").arg(name));
    c.*field->member = column;
  }
  if (c.date == 0) return refuse(QStringLiteral("no date column is given"));
  if (c.amount == 0 && c.debit == 0 && c.credit == 0) {
    return refuse(QStringLiteral("no amount, debit or credit column is given"));
  }
  if (c.amount != 0 && (c.debit != 0 || c.credit != 0)) {
    return refuse(QStringLiteral("an amount column goes with neither a debit nor a credit column"));
  }
  *out = c;
  return true;
}

QString CsvColumnsText(const CsvColumns& columns) {
  QStringList parts;
  for (const ColumnField& f : kColumnFields) {
    if (columns.*f.member != 0) {
      parts << QStringLiteral("%1=%2").arg(QLatin1String(f.name)).arg(columns.*f.member);
    }
  }
  return parts.join(QLatin1Char(','));
}

CsvLayout GuessCsvLayout(std::string_view bytes, const std::string& file) {
  CsvLayout layout;
  layout.encoding = DetectEncoding(bytes);
  const std::vector<std::string_view> lines = PhysicalLines(WithoutUtf8Bom(bytes));
  constexpr size_t kSampleLines = 500;
  const size_t sample = std::min(lines.size(), kSampleLines);

  // The delimiter that gives the most lines one same count of cells; a tie
  // goes to the wider split, then to the earlier delimiter.
  size_t best_lines = 0, best_width = 0;
  for (const char delimiter : {',', ';', '\t', '|'}) {
    std::map<size_t, size_t> lines_by_width;
    for (size_t i = 0; i < sample; ++i) {
      const size_t width = LooseCsvCells(lines[i], delimiter).size();
      if (width > 1) ++lines_by_width[width];
    }
    for (const auto& [width, count] : lines_by_width) {
      if (count > best_lines || (count == best_lines && width > best_width)) {
        best_lines = count;
        best_width = width;
        layout.delimiter = delimiter;
      }
    }
  }
  if (best_width == 0) return layout;
  std::vector<CsvRow> sample_rows;
  for (size_t i = 0; i < sample; ++i) {
    CsvRow row{static_cast<int>(i), {}};
    for (const std::string& cell : LooseCsvCells(lines[i], layout.delimiter)) {
      row.cells.push_back(DecodeText(cell, layout.encoding));
    }
    if (row.cells.size() == best_width) sample_rows.push_back(std::move(row));
  }
  layout.skip_lines = PreambleLines(sample_rows);

  // The guess reads the first lines only: a bank's export says what it is
  // within them, and a large file is then read once, by its statement.
  constexpr size_t kGuessLines = 2000;
  const size_t read_lines = std::min(lines.size(), static_cast<size_t>(layout.skip_lines) + kGuessLines);
  const std::string_view head =
      read_lines == lines.size() || read_lines == 0
          ? bytes
          : bytes.substr(0, static_cast<size_t>(lines[read_lines].data() - bytes.data()));
  std::vector<CsvRow> rows;
  if (!ReadCsvRows(head, file, layout.delimiter, layout.encoding, layout.skip_lines, &rows).ok()) {
    // A malformed file still gets a layout to show; its reading will say what is wrong.
    rows.clear();
    for (size_t i = static_cast<size_t>(layout.skip_lines); i < read_lines; ++i) {
      CsvRow row{static_cast<int>(i) + 1, {}};
      for (const std::string& cell : LooseCsvCells(lines[i], layout.delimiter)) {
        row.cells.push_back(DecodeText(cell, layout.encoding));
      }
      if (!row.cells.empty()) rows.push_back(std::move(row));
    }
  }
  if (rows.empty()) return layout;
  layout.header = LooksLikeHeader(rows.front());
  if (layout.header) MatchHeader(rows.front(), &layout.columns);
  const std::vector<CsvRow> data(rows.begin() + (layout.header ? 1 : 0), rows.end());
  // The first rows tell which column is which; the rows read tell the order and the mark.
  constexpr size_t kMatchRows = 1000;
  MatchData(std::vector<CsvRow>(data.begin(), data.begin() + std::min(data.size(), kMatchRows)), best_width,
            &layout.columns);

  const std::vector<QString> dates = ColumnCells(data, layout.columns.date);
  if (!DetectDateOrder(dates, &layout.date_order)) layout.date_order = MostReadingOrder(dates);
  std::vector<QString> amounts;
  for (int column : {layout.columns.amount, layout.columns.debit, layout.columns.credit}) {
    const std::vector<QString> cells = ColumnCells(data, column);
    amounts.insert(amounts.end(), cells.begin(), cells.end());
  }
  layout.decimal = DetectDecimalMark(amounts);
  return layout;
}

}  // namespace kpr
