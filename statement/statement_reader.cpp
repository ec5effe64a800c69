/*
 * Reads the whole file, settles its format from the options or by detection on the first
 * kHeadBytes bytes and the file name, then hands it to that format's parser. For QIF it first
 * settles the encoding and date order, and for CSV the layout, each from the options or by
 * detection. out is cleared first, so a failed read leaves no lines from an earlier call.
 */
#include "statement/statement_reader.h"

#include "statement/ofx_statement.h"
#include "statement/qif_statement.h"
#include "statement/statement_format.h"
#include "statement/text_decoding.h"

namespace kpr {
namespace {

// Enough of the start of a file to find an OFX header, <OFX> and the
// sign-on with Intuit's tags, or a QIF header.
constexpr size_t kHeadBytes = 4096;

std::string BaseName(const std::string& path) {
  // Only '/' separates directories; a path without one is returned whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status ReadStatement(const std::string& path, const StatementOptions& options, Statement* out) {
  out->file = path;
  out->lines.clear();
  out->problems.clear();
  std::string bytes;
  KPR_RETURN_IF_ERROR(ReadStatementBytes(path, &bytes));
  const StatementFormat format = options.format.value_or(
      DetectStatementFormat(std::string_view(bytes).substr(0, kHeadBytes), BaseName(path)));
  out->format = format;
  switch (format) {
    case StatementFormat::kOfx:
    case StatementFormat::kQfx:
      // The OFX and QFX parser gets the path and format but not the bytes read above.
      return ParseOfxStatement(path, format, out);
    case StatementFormat::kQif: {
      const TextEncoding encoding = options.encoding.value_or(DetectEncoding(bytes));
      DateOrder order = DateOrder::kMdy;  // Quicken's own, when the dates do not tell
      if (options.date_order) {
        order = *options.date_order;
      } else if (!DetectQifDateOrder(bytes, encoding, &order)) {
        // A failed detection falls back to kMdy, whatever it may have left in order.
        order = DateOrder::kMdy;
      }
      return ParseQifStatement(bytes, path, encoding, order, out);
    }
    case StatementFormat::kCsv: {
      CsvLayout layout;
      if (options.csv) {
        // A given layout is used as it stands; date_order and encoding then change nothing.
        layout = *options.csv;
      } else {
        layout = GuessCsvLayout(bytes, path);
        if (options.date_order) layout.date_order = *options.date_order;
        if (options.encoding) layout.encoding = *options.encoding;
      }
      return ParseCsvStatement(bytes, path, layout, out);
    }
  }
  // Reached only for a format value that none of the cases above handle.
  return Status::InvalidArgument(path + ": unknown statement format");
}

}  // namespace kpr
