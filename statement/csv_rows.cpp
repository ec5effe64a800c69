// ReadCsvRows through libcsv, fed one physical line at a time so that every
// row and error knows its line.
#include <csv.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "statement/csv_lines.h"
#include "statement/csv_statement.h"
#include "statement/text_decoding.h"

namespace kpr {
namespace {

// What the parser's callbacks build.
struct RowSink {
  TextEncoding encoding;
  const std::function<void(CsvRow&)>* each;
  CsvRow row;                      // reused from row to row
  std::vector<std::string> cells;  // the open row's cells so far, raw
  int row_line = 0;                // where the open row starts; 0 when none is open
  int next_row_line = 0;           // where a row that opens now starts
  int line = 0;                    // the line being fed
};

void OnCell(void* text, size_t size, void* data) {
  auto* sink = static_cast<RowSink*>(data);
  if (sink->row_line == 0) sink->row_line = sink->next_row_line;
  sink->cells.emplace_back(static_cast<const char*>(text), size);
}

void OnRowEnd(int /*terminator*/, void* data) {
  auto* sink = static_cast<RowSink*>(data);
  CsvRow& row = sink->row;
  row.line = sink->row_line;
  row.cells.clear();
  for (const std::string& cell : sink->cells) row.cells.push_back(DecodeText(cell, sink->encoding));
  (*sink->each)(row);
  sink->cells.clear();
  sink->row_line = 0;
}

struct ParserDeleter {
  void operator()(csv_parser* p) const {
    csv_free(p);
    delete p;
  }
};

Status Malformed(const std::string& file, int line, size_t column, const char* what) {
  return Status::Corruption(file + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                            ": " + what);
}

}  // namespace

std::string_view WithoutUtf8Bom(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return bytes;
}

std::vector<std::string_view> PhysicalLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
      lines.push_back(bytes.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

int CsvBlankWithTabs(unsigned char c) { return c == ' ' || c == '\t'; }
int CsvBlankOnly(unsigned char c) { return c == ' '; }

std::vector<std::string> LooseCsvCells(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  auto on_cell = [](void* text, size_t size, void* data) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(static_cast<const char*>(text), size);
  };
  csv_parser p;
  if (csv_init(&p, 0) != 0) return cells;
  csv_set_delim(&p, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&p, delimiter == '\t' ? CsvBlankOnly : CsvBlankWithTabs);
  csv_parse(&p, line.data(), line.size(), on_cell, nullptr, &cells);
  csv_fini(&p, on_cell, nullptr, &cells);
  csv_free(&p);
  return cells;
}

Status ReadCsvRows(std::string_view bytes, const std::string& file, char delimiter, TextEncoding encoding,
                   std::vector<CsvRow>* rows) {
  return ReadCsvRows(bytes, file, delimiter, encoding, 0, rows);
}

Status ReadCsvRows(std::string_view bytes, const std::string& file, char delimiter, TextEncoding encoding,
                   int skip_lines, std::vector<CsvRow>* rows) {
  rows->clear();
  const Status s = ForEachCsvRow(bytes, file, delimiter, encoding, skip_lines,
                                 [rows](CsvRow& row) { rows->push_back(std::move(row)); });
  if (!s.ok()) rows->clear();
  return s;
}

Status ForEachCsvRow(std::string_view bytes, const std::string& file, char delimiter, TextEncoding encoding,
                     int skip_lines, const std::function<void(CsvRow&)>& each) {
  std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
  if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
    parser.release();  // csv_init failed: nothing to free
    return Status::IOError(file + ": out of memory reading the CSV file");
  }
  csv_set_delim(parser.get(), static_cast<unsigned char>(delimiter));
  csv_set_space_func(parser.get(), delimiter == '\t' ? CsvBlankOnly : CsvBlankWithTabs);

  RowSink sink{encoding, &each, {}, {}, 0, 0, 0};
  // Quotes seen so far, odd inside a quoted cell: in a well-formed file
  // (the strict parser refuses the rest) that tells where a cell opened.
  size_t quotes = 0;
  int quote_line = 0;
  const std::vector<std::string_view> lines = PhysicalLines(WithoutUtf8Bom(bytes));
  for (size_t i = static_cast<size_t>(std::max(skip_lines, 0)); i < lines.size(); ++i) {
    const std::string_view text = lines[i];
    sink.line = static_cast<int>(i) + 1;
    // A line that does not start inside a quoted cell starts the next row.
    if (quotes % 2 == 0) sink.next_row_line = sink.line;
    for (const char c : text) {
      if (c == '"' && quotes++ % 2 == 0) quote_line = sink.line;
    }
    const size_t done = csv_parse(parser.get(), text.data(), text.size(), OnCell, OnRowEnd, &sink);
    if (done < text.size()) {
      const char* what = csv_error(parser.get()) != CSV_EPARSE ? "out of memory"
                         : text[done] == '"'                   ? "a quote in the middle of an unquoted field"
                                                               : "text follows the closing quote of a field";
      return Malformed(file, sink.line, sink.cells.size() + 1, what);
    }
  }
  if (csv_fini(parser.get(), OnCell, OnRowEnd, &sink) != 0) {
    const size_t column = sink.cells.size() + 1;
    return Malformed(file, quote_line, column, "a quoted field is not closed");
  }
  return Status::OK();
}

}  // namespace kpr
