// A CSV layout saved under a name for a bank's files (STMPROF), and back.
#pragma once

#include <QString>

#include "data/statement_tables.h"
#include "engine/status.h"
#include "statement/csv_statement.h"

namespace kpr {

BankProfileRecord ProfileOf(const QString& name, const CsvLayout& layout);
// The layout a stored profile gives; a value that is not one the program
// writes (another program's edit) is refused, naming the profile.
[[nodiscard]] Status LayoutOf(const BankProfileRecord& profile, CsvLayout* layout);

}  // namespace kpr
