/*
 * Reads a QIF statement. The bytes are decoded and their line ends normalised to "\n".
 * TransactionRecords then walks the lines and collects one QifRecord per record found inside a
 * bank-like "!Type:" section, keeping the 1-based line of each field. ParseQifStatement detects
 * one decimal mark from all the amounts together, then turns each record into a StatementLine or a
 * StatementProblem. DetectQifDateOrder runs the same walk but only gathers the D values.
 */
#include "statement/qif_statement.h"

#include <QStringList>

#include "statement/statement_names.h"
#include "statement/statement_values.h"
#include "statement/text_decoding.h"

namespace kpr {
namespace {

// One transaction record as written, with the lines its fields are on.
struct QifRecord {
  // 1-based line of the record's first field; date_line and amount_line stay 0 while that field
  // has not been seen.
  int line = 0;
  int date_line = 0, amount_line = 0;
  QString date, amount, payee, memo, number;
};

bool IsTransactionSection(const QString& type) {
  static const QStringList kinds = {QStringLiteral("bank"), QStringLiteral("ccard"), QStringLiteral("cash"),
                                    QStringLiteral("oth a"), QStringLiteral("oth l")};
  return kinds.contains(type.simplified().toLower());
}

// The transaction records of the bank-like sections, in file order;
// *headers tells whether the file has any "!" header line.
std::vector<QifRecord> TransactionRecords(const QString& text, bool* headers) {
  *headers = false;
  std::vector<QifRecord> records;
  // Lines before any header are ignored, and so are lines under a header that is not a transaction
  // type.
  bool transactions = false;  // until a header says what follows
  // `open` says a record has begun. `amount_from_t` says a T line has already set or claimed the
  // amount.
  bool open = false, amount_from_t = false;
  QifRecord record;
  // Keeps a record only if it began inside a transaction section, then resets everything for the
  // next one.
  auto close = [&] {
    if (open && transactions) records.push_back(record);
    record = QifRecord();
    open = amount_from_t = false;
  };
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const QChar code = line.front();
    const QString value = line.mid(1).trimmed();
    if (code == QLatin1Char('!')) {
      close();  // a header also ends a record left without its "^"
      *headers = true;
      const QString header = value.toLower();
      // For example, "!Type:Bank" gives header "type:bank", and mid(5) gives "bank", which is one
      // of the accepted kinds.
      transactions = header.startsWith(QLatin1String("type:")) && IsTransactionSection(header.mid(5));
      continue;
    }
    if (code == QLatin1Char('^')) {
      close();
      continue;
    }
    if (!transactions) continue;
    // The file's 1-based line number, as stored in records and problems.
    const int at = static_cast<int>(i) + 1;
    if (!open) {
      open = true;
      record.line = at;
    }
    switch (code.unicode()) {
      case 'D':
        // The first D line wins; any later ones are ignored.
        if (record.date_line == 0) {
          record.date = value;
          record.date_line = at;
        }
        break;
      case 'T':  // the total; newer files repeat it as U, and splits never change it
        if (!amount_from_t) {
          record.amount = value;
          record.amount_line = at;
        }
        amount_from_t = true;
        break;
      case 'U':
        // A U line is used only when no amount has been taken yet.
        if (record.amount_line == 0) {
          record.amount = value;
          record.amount_line = at;
        }
        break;
      case 'P':
        record.payee = value;
        break;
      case 'M':
        record.memo = value;
        break;
      case 'N':
        record.number = value;
        break;
      default:
        break;  // category, cleared mark, address, splits
    }
  }
  // Keeps a last record that has no closing "^".
  close();
  return records;
}

QString FileText(std::string_view bytes, TextEncoding encoding) {
  QString text = DecodeText(bytes, encoding);
  // "\r\n" is replaced before any lone '\r'; the other order would turn each CRLF into two lines
  // and shift every later line number.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

bool AllDigits(const QString& s) {
  // Empty is not a number, so a record without an N line gets no check.
  if (s.isEmpty()) return false;
  for (const QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

Status ParseQifStatement(std::string_view bytes, const std::string& file, TextEncoding encoding,
                         DateOrder order, Statement* out) {
  out->format = StatementFormat::kQif;
  out->file = file;
  out->lines.clear();
  out->problems.clear();
  bool headers = false;
  const std::vector<QifRecord> records = TransactionRecords(FileText(bytes, encoding), &headers);
  // A file without a single "!" line is refused. A file whose headers are all of other types still
  // parses, with no lines.
  if (!headers) return Status::Corruption(file + ": not a QIF file (no \"!Type:\" header)");
  std::vector<QString> amounts;
  for (const QifRecord& r : records) amounts.push_back(r.amount);
  // The mark is chosen once for the whole file, so "1,234" reads the same way in every record.
  const DecimalMark mark = DetectDecimalMark(amounts);

  for (const QifRecord& r : records) {
    // A problem points to the record's first line unless a specific field line is known.
    StatementProblem problem{r.line, 0, QString()};
    StatementLine line;
    line.line = r.line;
    line.date = ParseStatementDate(r.date, order);
    // Checked in order: a missing date, then a missing amount, then a bad date, then a bad amount.
    // Only the first failure is reported.
    if (r.date_line == 0) {
      problem.reason = QStringLiteral("the record has no date (D line)");
    } else if (r.amount_line == 0) {
      problem.reason = QStringLiteral("the record has no amount (T line)");
    } else if (!line.date.isValid()) {
      problem.line = r.date_line;
      problem.reason = QStringLiteral("the date %1 is not a date in the order %2")
                           .arg(Quoted(r.date), DateOrderDescription(order));
    } else if (!ParseStatementAmount(r.amount, mark, &line.amount)) {
      problem.line = r.amount_line;
      problem.reason = QStringLiteral("the amount %1 is not an amount").arg(Quoted(r.amount));
    }
    if (!problem.reason.isEmpty()) {
      out->problems.push_back(std::move(problem));
      continue;
    }
    line.memo = r.memo;
    // When there is no P line, the memo stands in as the payee.
    line.payee = r.payee.isEmpty() ? r.memo : r.payee;
    if (AllDigits(r.number)) line.check = r.number;
    out->lines.push_back(std::move(line));
  }
  return Status::OK();
}

bool DetectQifDateOrder(std::string_view bytes, TextEncoding encoding, DateOrder* out) {
  std::vector<QString> dates;
  bool headers = false;
  // The header flag is ignored here: a file without headers just yields no dates.
  for (const QifRecord& r : TransactionRecords(FileText(bytes, encoding), &headers)) {
    if (r.date_line != 0) dates.push_back(r.date);
  }
  return DetectDateOrder(dates, out);
}

}  // namespace kpr
