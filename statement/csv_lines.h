// Pieces of CSV reading shared by the rows reader and the layout guess.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"
#include "statement/csv_statement.h"

namespace kpr {

// The bytes without a UTF-8 byte order mark at the start.
std::string_view WithoutUtf8Bom(std::string_view bytes);

// The physical lines, each with its terminator (\n, \r\n or a lone \r);
// the last may have none.
std::vector<std::string_view> PhysicalLines(std::string_view bytes);

// The cells of one line read leniently (a stray quote is kept as text, an
// unclosed one runs to the end of the line): for guessing a layout from
// files that the strict reader may refuse.
std::vector<std::string> LooseCsvCells(std::string_view line, char delimiter);

// ReadCsvRows one row at a time, each handed to `each` (and reused after):
// a large file is read without holding its rows. On a malformed file the
// rows before the fault have been handed on already.
[[nodiscard]] Status ForEachCsvRow(std::string_view bytes, const std::string& file, char delimiter,
                                   TextEncoding encoding, int skip_lines,
                                   const std::function<void(CsvRow&)>& each);

// libcsv's test for the blanks it trims around unquoted cells: blanks, and
// tabs unless the tab separates cells.
int CsvBlankWithTabs(unsigned char c);
int CsvBlankOnly(unsigned char c);

}  // namespace kpr
