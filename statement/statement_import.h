// The import of a previewed statement: one bulk change, journaled before
// the first write, that appends an income record for each ticked line of
// money in, an expense record for each of money out, and the bank
// transaction ids of those lines (so the same transaction is known next
// time). All or nothing: a failed write rolls it back, a crash is rolled
// back at the next start, and "Undo Last Bulk Change" takes it back. An
// import that adds nothing writes nothing, no journal either, so the
// undo of the change before stays.
#pragma once

#include <QDate>
#include <QString>

#include "data/data_store.h"
#include "statement/statement_preview.h"

namespace kpr {

struct StatementImportResult {
  long incomes = 0;      // records added
  long expenses = 0;
  long duplicates = 0;   // lines left out as already in the books
  long unticked = 0;     // other lines the user left out
  long problems = 0;     // lines that could not be understood
};

// Imports the ticked lines of the preview; `today` is the date the ids are
// noted with. A ticked line without an account is refused, naming its
// line, with nothing written. REQUIRES: no table open.
[[nodiscard]] Status ImportStatement(DataStore& store, const StatementPreview& preview,
                                     const QDate& today, StatementImportResult* result);

// The end message: "12 income and 40 expense records were added; 3 lines
// were left out: 2 already in the books, 1 that could not be read."
QString ImportSummary(const StatementImportResult& result);

}  // namespace kpr
