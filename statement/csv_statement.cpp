// ParseCsvStatement: the rows of a mapped CSV file as statement lines.
#include "statement/csv_statement.h"

#include <algorithm>

#include "statement/csv_lines.h"
#include "statement/statement_names.h"
#include "statement/statement_values.h"

namespace kpr {
namespace {

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString MarkDescription(DecimalMark mark) {
  return mark == DecimalMark::kComma ? QStringLiteral("a decimal comma") : QStringLiteral("a decimal point");
}

// The trimmed cell of a 1-based column; "" for an unmapped column.
QString Cell(const CsvRow& row, int column) {
  // The column must lie within the row; ReadRow checks this for every mapped column before it
  // reads any cell.
  return column > 0 ? row.cells[static_cast<size_t>(column) - 1].trimmed() : QString();
}

// Reads one data row into *line, or says why not in *problem.
bool ReadRow(const CsvRow& row, const CsvLayout& layout, StatementLine* line, StatementProblem* problem) {
  const CsvColumns& c = layout.columns;
  // Set before any check, so every refusal below carries the row's file line.
  problem->line = row.line;
  const std::pair<int, const char*> mapped[] = {
      {c.date, "date"},     {c.payee, "payee"}, {c.memo, "memo"},     {c.check, "check"},
      {c.amount, "amount"}, {c.debit, "debit"}, {c.credit, "credit"}, {c.id, "id"}};
  for (const auto& [column, name] : mapped) {
    // Columns are never negative here, since ParseCsvStatement refuses that first, and 0 never
    // exceeds the size. With 4 cells and amount in column 5, the reason reads "the row has 4
    // cells, but the amount column is column 5".
    if (static_cast<size_t>(column) > row.cells.size()) {
      problem->column = column;
      problem->reason = QStringLiteral("the row has %1 cells, but the %2 column is column %3")
                            .arg(row.cells.size())
                            .arg(QLatin1String(name))
                            .arg(column);
      return false;
    }
  }

  const QString date_text = Cell(row, c.date);
  line->date = ParseStatementDate(date_text, layout.date_order);
  if (!line->date.isValid()) {
    problem->column = c.date;
    problem->reason = date_text.isEmpty()
                          ? QStringLiteral("the date is empty")
                          : QStringLiteral("the date %1 is not a date in the order %2")
                                .arg(Quoted(date_text), DateOrderDescription(layout.date_order));
    return false;
  }

  auto read_amount = [&](int column, Money* out) {
    const QString text = Cell(row, column);
    if (ParseStatementAmount(text, layout.decimal, out)) return true;
    problem->column = column;
    problem->reason = QStringLiteral("the amount %1 is not an amount with %2")
                          .arg(Quoted(text), MarkDescription(layout.decimal));
    return false;
  };
  // ParseCsvStatement refuses a layout with both an amount column and debit/credit columns, so
  // amount 0 here means debit and/or credit.
  if (c.amount != 0) {
    if (Cell(row, c.amount).isEmpty()) {
      problem->column = c.amount;
      problem->reason = QStringLiteral("the amount is empty");
      return false;
    }
    if (!read_amount(c.amount, &line->amount)) return false;
  } else {
    const bool has_debit = !Cell(row, c.debit).isEmpty(), has_credit = !Cell(row, c.credit).isEmpty();
    if (!has_debit && !has_credit) {
      // Points at whichever of the two the layout maps, the debit first.
      problem->column = c.debit != 0 ? c.debit : c.credit;
      problem->reason = QStringLiteral("neither debit nor credit is filled");
      return false;
    }
    Money debit, credit;
    if (has_debit && !read_amount(c.debit, &debit)) return false;
    if (has_credit && !read_amount(c.credit, &credit)) return false;
    // Banks write money out as 12.34 or -12.34 in a debit column: either way it leaves.
    line->amount = credit - (debit.IsNegative() ? -debit : debit);
  }

  line->line = row.line;
  line->memo = Cell(row, c.memo);
  line->payee = Cell(row, c.payee);
  // The memo stands in for a blank payee, so a line with memo text never has an empty payee.
  if (line->payee.isEmpty()) line->payee = line->memo;
  line->check = Cell(row, c.check);
  line->id = Cell(row, c.id).toStdString();
  return true;
}

bool IsBlankRow(const CsvRow& row) {
  // A row whose cells are all whitespace counts as blank, and so does a row with no cells.
  return std::all_of(row.cells.begin(), row.cells.end(),
                     [](const QString& s) { return s.trimmed().isEmpty(); });
}

}  // namespace

Status ParseCsvStatement(std::string_view bytes, const std::string& file, const CsvLayout& layout,
                         Statement* out) {
  // out is reset first, so a refused layout leaves an empty statement that names the file.
  out->format = StatementFormat::kCsv;
  out->file = file;
  out->lines.clear();
  out->problems.clear();
  const CsvColumns& c = layout.columns;
  if (c.date <= 0) return Status::InvalidArgument(file + ": no column is chosen for the date");
  if (c.amount <= 0 && c.debit <= 0 && c.credit <= 0) {
    return Status::InvalidArgument(file + ": no column is chosen for the amount (or debit and credit)");
  }
  if (c.amount > 0 && (c.debit > 0 || c.credit > 0)) {
    return Status::InvalidArgument(file + ": an amount column and debit or credit columns are both "
                                          "chosen; choose one or the other");
  }
  // The date was checked above. Unmapped columns are 0, and Cell and ReadRow rely on none being
  // negative.
  for (int column : {c.payee, c.memo, c.check, c.amount, c.debit, c.credit, c.id}) {
    if (column < 0) return Status::InvalidArgument(file + ": a column number is negative");
  }

  // A local copy, because the callback clears it to drop only the first row.
  bool header = layout.header;
  // A line to a row, near enough: the lines' vector is made once, not
  // grown and copied through a hundred thousand rows.
  out->lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  const Status s = ForEachCsvRow(bytes, file, layout.delimiter, layout.encoding, layout.skip_lines,
                                 [&](const CsvRow& row) {
    // The first row after the skipped lines is the header; it is neither read nor reported.
    if (header) {
      header = false;
      return;
    }
    if (IsBlankRow(row)) return;
    StatementLine line;
    StatementProblem problem;
    // A bad row does not stop the file: it becomes a problem, and reading goes on.
    if (ReadRow(row, layout, &line, &problem)) {
      out->lines.push_back(std::move(line));
    } else {
      out->problems.push_back(std::move(problem));
    }
  });
  // A malformed file gives no partial statement: the lines and problems read before the fault are
  // dropped.
  if (!s.ok()) {
    out->lines.clear();
    out->problems.clear();
  }
  return s;
}

}  // namespace kpr
