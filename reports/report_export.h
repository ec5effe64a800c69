// Export of a report document as text: column-aligned (.txt) or
// tab-separated (.asc). One file line per document line, ended by CR LF, in
// Windows-1252 bytes; only "L", "R" and "C" cells give text, so "EJECT"
// lines, rules and line styles export as nothing (an empty line).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "reports/report_document.h"
#include "data/ui_services.h"

namespace kpr {

enum class ExportLayout { kText, kTabs };

// The output line of one document line, without its line end.
// kText: each text at its column ("R" ends, "C" centres there), blanks
// filling up to it; a text that would start inside the line so far follows
// directly. kTabs: the texts joined by TAB, a prefix-only cell adding an empty
// field except at the start of the line.
QString ExportLine(const ReportDocument& doc, int line, ExportLayout layout);
// The same of one line's cells (the style cell last), as a streamed
// document hands them over.
QString ExportLine(const std::vector<QString>& cells, ExportLayout layout);

// The export bytes of a streamed report, line by line as they come: each
// line's bytes are gathered and handed to `write` in large pieces. A write
// that fails stops the writing; failed() says so.
class ExportStream {
 public:
  using Write = std::function<bool(const char* data, size_t size)>;
  ExportStream(ExportLayout layout, Write write);
  // Hands what is gathered to `write` (at the latest, call it at the end).
  ~ExportStream() { Flush(); }

  void Line(const std::vector<QString>& cells);
  // Writes what is gathered; false once a write failed.
  bool Flush();
  bool failed() const { return failed_; }
  // The sink for ReportLayout::StreamTo and the headless builders.
  ReportLineSink sink() {
    return [this](const std::vector<QString>& cells) { Line(cells); };
  }

 private:
  ExportLayout layout_;
  Write write_;
  QByteArray pending_;
  bool failed_ = false;
};

// The whole file's bytes.
QByteArray ExportBytes(const ReportDocument& doc, ExportLayout layout);

// Writes the file (replacing one that exists). When it cannot be created,
// shows "Unable to save to: " + path and returns false; a failed write shows
// an error and returns false.
bool SaveExport(const ReportDocument& doc, ExportLayout layout, const QString& path, UiServices& ui);

// Asks for a file to save to under `caption` and `filter`, keeping the
// current directory (the data tables are found through it), and adds
// `extension` to a name without one. Empty when cancelled.
QString ChooseExportPath(UiServices& ui, const QString& caption, const QString& filter,
                         const QString& extension);

// The viewer's Export: asks for the file ("Export Report"), keeps the current
// directory, adds the default extension ("txt" / "asc") to a name without
// one, and saves. False when cancelled or failed.
bool ExportReport(const ReportDocument& doc, ExportLayout layout, UiServices& ui);

}  // namespace kpr
