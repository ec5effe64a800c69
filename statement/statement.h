// Statement: the transactions a bank statement file holds, as the readers
// (CSV, OFX/QFX, QIF) give them to the import.
//
// A reader keeps every transaction it understands as a StatementLine and
// lists every one it does not as a StatementProblem: nothing in the file is
// dropped without a word, except rows that hold no text at all.
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "engine/large_buffer.h"
#include "text/money.h"

namespace kpr {

enum class StatementFormat { kCsv, kOfx, kQfx, kQif };
enum class DateOrder { kDmy, kMdy, kYmd };
enum class DecimalMark { kPoint, kComma };
enum class TextEncoding { kUtf8, kLatin1, kCp1252 };

struct StatementLine {
  int line = 0;         // 1-based line in the file where the transaction starts (OFX: 0 when unsure)
  QDate date;           // posted date, as written in the file
  Money amount;         // signed: money in positive, money out negative
  QString payee;        // the payee or description; the memo when the file names no payee
  QString memo;         // "" when none
  QString check;        // check number as in the file, "" when none
  std::string id;       // the bank's transaction id (OFX FITID, a CSV id column), "" when none
  std::string account;  // the bank account the file names (OFX ACCTID), "" when none
};

// A transaction that could not be understood: left out of the lines.
struct StatementProblem {
  int line = 0;
  int column = 0;  // 1-based CSV column, 0 when not column-bound
  QString reason;  // e.g. "the date \"31/02/2026\" is not a date in the order day/month/year"
};

struct Statement {
  StatementFormat format = StatementFormat::kCsv;
  std::string file;                        // the path read
  // In file order; a statement of a hundred thousand lines holds
  // megabytes of them (see LargePageAllocator).
  std::vector<StatementLine, LargePageAllocator<StatementLine>> lines;
  std::vector<StatementProblem> problems;  // in file order
};

}  // namespace kpr
