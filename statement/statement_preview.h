// What a statement would become before anything is written: each line an
// income (money in) or an expense (money out), its account from the first
// rule that takes it or, failing that, from the latest record of the same
// payee ("as last time"), and whether it is already in the books: its bank
// transaction id imported before, or a record of the same kind and amount
// within three days with a similar payee (for a line with an id, only a
// record not made by an import with ids: one typed by hand before the
// bank's files were imported).
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "statement/statement.h"

namespace kpr {

enum class LineStatus { kNew, kDuplicate, kNeedsAccount };

struct PreviewLine {
  StatementLine source;
  bool income = false;  // money in
  int account = 0;      // 0: none found yet
  int folder = 0;
  QString payee;        // the text the record will hold
  QString why;          // why this account: the rule's name, "as last time", or ""
  QString duplicate_of; // what it is already in the books as; "" when new
  bool ticked = true;   // to be imported

  LineStatus status() const {
    if (!duplicate_of.isEmpty()) return LineStatus::kDuplicate;
    return account == 0 ? LineStatus::kNeedsAccount : LineStatus::kNew;
  }
  // The preview's reason column: what it duplicates, else why its account.
  QString reason() const { return duplicate_of.isEmpty() ? why : duplicate_of; }
};

struct StatementPreview {
  std::string file;                        // the statement read
  std::vector<PreviewLine, LargePageAllocator<PreviewLine>> lines;  // in the file's order
  std::vector<StatementProblem> problems;  // lines that make no record, and why
};

// "new", "duplicate" or "needs account".
QString LineStatusText(LineStatus status);

// Builds the preview of a statement read from file, every line in `folder`
// unless its rule names another. Reads the rules, the imported ids, both
// charts, the folders and INC5 and EXP5 once each; writes nothing. A rule
// table that cannot be read, or a rule whose pattern is not valid, is
// refused. REQUIRES: no table open; all are closed again.
[[nodiscard]] Status PreviewStatement(DataStore& store, const Statement& statement, int folder,
                                      StatementPreview* out);

}  // namespace kpr
