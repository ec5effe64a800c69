// One entry point for the import: a statement file, whatever its format,
// read into a Statement.
#pragma once

#include <optional>
#include <string>

#include "engine/status.h"
#include "statement/csv_statement.h"
#include "statement/statement.h"

namespace kpr {

struct StatementOptions {
  std::optional<StatementFormat> format;  // none: detected (DetectStatementFormat)
  std::optional<CsvLayout> csv;           // none: guessed (GuessCsvLayout)
  std::optional<DateOrder> date_order;    // QIF's, and in place of the guessed CSV order; none: detected
  std::optional<TextEncoding> encoding;   // QIF's, and in place of the guessed CSV encoding; none: detected
};

// Reads the file at path (read-only) with the reader of its format. A CSV
// layout given in options is used as it stands; date_order and encoding
// replace only what a guess would have chosen. OFX and QFX files carry
// their own dates and encoding.
[[nodiscard]] Status ReadStatement(const std::string& path, const StatementOptions& options, Statement* out);

}  // namespace kpr
