/*
 * Reads cell codes and holds the document's lines. NewLine seals the line being filled: a streamed
 * document hands it to the sink and forgets it, and any other document appends its cells to the
 * packed UTF-8 buffer. Cell finds a sealed cell through cell_end_, one entry per cell, in line
 * order. Only the last line accepts SetCell. Finish hands that line to the sink once at the end.
 */
#include "reports/report_document.h"

#include <cassert>

namespace kpr {
namespace {

// " 5", "05" and "5 " give 5; "5x", "1 2" and "  " give 0.
int Column(const QString& cell, int from) {
  // Two characters, a blank or a zero in front: " 5", "05", "5 ", "12".
  int n = 0, digits = 0;
  bool blank_after = false;
  for (int i = from; i < from + 2 && i < cell.size(); ++i) {
    const char16_t c = cell[i].unicode();
    if (c == u' ') {
      // A blank after a digit ends the number, so a digit after it fails.
      if (digits > 0) blank_after = true;
    } else if (c >= u'0' && c <= u'9' && !blank_after) {
      n = n * 10 + (c - u'0');
      ++digits;
    } else {
      return 0;
    }
  }
  return digits > 0 ? n : 0;
}

}  // namespace

ReportCell ReportCell::Parse(const QString& cell) {
  ReportCell c;
  if (cell.isEmpty()) return c;
  switch (cell[0].unicode()) {
    case 'L': c.kind = Kind::kLeft; break;
    case 'R': c.kind = Kind::kRight; break;
    case 'C': c.kind = Kind::kCentre; break;
    // "EJECT" carries no columns or text.
    case 'E': c.kind = Kind::kEject; return c;
    case 'V': c.kind = Kind::kVRule; break;
    // An "H" cell's mm sits at characters 3 and 4; its nn is read below like the others.
    case 'H': c.kind = Kind::kHRule; c.column2 = Column(cell, 3); break;
    default: c.kind = Kind::kOther; return c;
  }
  c.column = Column(cell, 1);
  if (c.IsText()) c.text = cell.mid(3);
  return c;
}

ReportDocument::ReportDocument(int report_width, int cells_per_line, int lines_per_page,
                               ReportLineSink sink)
    : report_width_(report_width),
      cells_per_line_(cells_per_line),
      lines_per_page_(lines_per_page),
      last_(static_cast<size_t>(cells_per_line)),
      sink_(std::move(sink)) {}

void ReportDocument::Finish() {
  // Does nothing for an unstreamed, empty or already finished document.
  if (sink_ == nullptr || finished_ || lines_ == 0) return;
  sink_(last_);
  finished_ = true;
}

void ReportDocument::Seal() {
  if (sink_ != nullptr) {
    sink_(last_);
    // Clearing gives the next line empty cells, and nothing is kept.
    for (QString& cell : last_) cell.clear();
    return;
  }
  for (QString& cell : last_) {
    const QChar* chars = cell.constData();
    const qsizetype n = cell.size();
    qsizetype i = 0;
    while (i < n && chars[i].unicode() < 0x80) ++i;
    if (i == n) {
      for (i = 0; i < n; ++i) text_ += static_cast<char>(chars[i].unicode());
    } else {
      text_ += cell.toStdString();
    }
    cell_end_.push_back(text_.size());
    cell.clear();
  }
}

void ReportDocument::NewLine() {
  if (lines_ > 0) Seal();
  ++lines_;
}

QString ReportDocument::Cell(int cell, int line) const {
  if (line == LastLine()) return last_[static_cast<size_t>(cell)];
  assert(sink_ == nullptr);
  const size_t i = static_cast<size_t>(line) * static_cast<size_t>(cells_per_line_) +
                   static_cast<size_t>(cell);
  const uint64_t begin = i == 0 ? 0 : cell_end_[i - 1];
  return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(cell_end_[i] - begin));
}

void ReportDocument::SetCell(int cell, int line, const QString& text) {
  assert(line == LastLine() && !finished_);
  (void)line;
  last_[static_cast<size_t>(cell)] = text;
}

bool ReportDocument::Eject(int line) const {
  // The last cell is the style cell and is not read.
  for (int c = 0; c + 1 < cells_per_line_; ++c) {
    if (ReportCell::Parse(Cell(c, line)).kind == ReportCell::Kind::kEject) return true;
  }
  return false;
}

}  // namespace kpr
