// Pieces of CSV reading shared by the rows reader and the layout guess.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// libcsv's test for the blanks it trims around unquoted cells: blanks, and
// tabs unless the tab separates cells.
int CsvBlankWithTabs(unsigned char c);
int CsvBlankOnly(unsigned char c);

}  // namespace kpr
