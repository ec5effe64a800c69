// Which reader a statement file needs, and the file's bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/status.h"
#include "statement/statement.h"

namespace kpr {

// The most a statement file may hold: a year of a busy account is a few
// megabytes, so anything larger is not a statement.
inline constexpr size_t kMaxStatementBytes = size_t{256} << 20;

// The format from the file's first bytes (a few kilobytes): an OFX header
// or an <OFX> tag is OFX, QFX when the name ends in ".qfx" or Intuit's
// <INTU. tags show; a "!Type:", "!Account" or "!Option" line is QIF.
// Otherwise the name's extension (.ofx, .qfx, .qif) decides, and anything
// else is CSV.
StatementFormat DetectStatementFormat(std::string_view head, const std::string& file_name);

// Reads the whole file (opened read-only) into *bytes. Refuses what is not
// a regular file and a file over kMaxStatementBytes; messages name the file.
[[nodiscard]] Status ReadStatementBytes(const std::string& path, std::string* bytes);

}  // namespace kpr
