// The report document: a grid of text cells, one row per output line, that
// the viewer, the printer and the export render alike. Every line has
// CellsPerLine() cells; cells 0..CellsPerLine()-2 are content cells and the
// last is the line style cell ("B" bold, "U" rule under the line).
//
// A content cell is empty or begins with its code: "L", "R", "C" + two
// column characters + text (text starting at, ending at, centred on the
// column), "EJECT" (page break), "V" + nn (vertical rule), "H" + nn + mm
// (horizontal rule along the top of the line).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kpr {

// One content cell, read.
struct ReportCell {
  enum class Kind { kEmpty, kLeft, kRight, kCentre, kEject, kVRule, kHRule, kOther };
  Kind kind = Kind::kEmpty;
  int column = 0;   // nn
  int column2 = 0;  // mm of an "H" cell
  QString text;     // from the fourth character on ("L", "R", "C")

  // A column field is two characters holding a decimal number, padded with a
  // blank or a zero; one that does not read counts as 0.
  static ReportCell Parse(const QString& cell);
  bool IsText() const { return kind == Kind::kLeft || kind == Kind::kRight || kind == Kind::kCentre; }
};

// Where a streamed document's finished lines go: the cells of one line,
// the style cell last.
using ReportLineSink = std::function<void(const std::vector<QString>& cells)>;

// Reports of millions of lines must fit in memory: finished lines are kept
// packed (each cell's text as UTF-8 in one buffer), and only the last line,
// the one a builder is filling, holds QStrings. Only the last line changes.
//
// Output that only writes the lines out (a report without a window) streams
// them instead: each finished line goes to the sink and is not kept, so
// the document never holds more than the line being filled.
class ReportDocument {
 public:
  // REQUIRES: cells_per_line >= 2.
  ReportDocument(int report_width, int cells_per_line, int lines_per_page,
                 ReportLineSink sink = nullptr);

  bool Streamed() const { return sink_ != nullptr; }
  // Streamed: hands the last line to the sink; the builder is done.
  void Finish();

  int ReportWidth() const { return report_width_; }
  int CellsPerLine() const { return cells_per_line_; }
  // Most lines a printed page holds (the page breaks were laid out for it).
  int LinesPerPage() const { return lines_per_page_; }
  // Number of the last line; -1 for an empty document.
  int LastLine() const { return lines_ - 1; }
  bool Empty() const { return lines_ == 0; }

  // Appends a line of empty cells.
  void NewLine();
  // REQUIRES: 0 <= cell < CellsPerLine(), 0 <= line <= LastLine(); a
  // streamed document has only its last line.
  QString Cell(int cell, int line) const;
  QString Style(int line) const { return Cell(cells_per_line_ - 1, line); }
  // REQUIRES: line == LastLine().
  void SetCell(int cell, int line, const QString& text);
  void SetStyle(int line, const QString& style) { SetCell(cells_per_line_ - 1, line, style); }
  bool Bold(int line) const { return Style(line) == u"B"; }
  bool Underlined(int line) const { return Style(line) == u"U"; }
  // True when a content cell of the line is "EJECT".
  bool Eject(int line) const;

 private:
  // Moves the last line into the packed store.
  void Seal();

  int report_width_;
  int cells_per_line_;
  int lines_per_page_;
  int lines_ = 0;
  std::string text_;               // the sealed lines' cells, UTF-8, one after another
  std::vector<uint64_t> cell_end_;  // where each sealed cell ends in text_
  std::vector<QString> last_;       // the last line's cells
  ReportLineSink sink_;             // set: finished lines go there
  bool finished_ = false;
};

}  // namespace kpr
