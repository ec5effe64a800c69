/*
 * Measures the report font on a canvas and draws document cells with it. ReportMetrics::Measure
 * derives one character width from a fixed sample string and centres the report's columns in the
 * area. ShrunkFont steps a font down until the report fits. PaintReportCell places texts and rules
 * at column positions, and a LineRoom carried along a line keeps each text from running into the
 * one before it.
 */
#include "reports/report_metrics.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace kpr {
namespace {

const char kMeasure[] = "01234567890abcdefghijklmnop";

QFontMetrics Metrics(const QFont& font, const QPaintDevice* device) {
  return device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
}

}  // namespace

int ReportMetrics::CharWidth(const QFontMetrics& fm) {
  // The average advance over the 27 sample characters, never below 1; for example, an advance of
  // 189 gives a width of 7.
  return std::max(1, fm.horizontalAdvance(kMeasure) / 27);
}

ReportMetrics ReportMetrics::Measure(const QFont& font, const QPaintDevice* device, int area_width,
                                     int report_width) {
  const QFontMetrics fm = Metrics(font, device);
  ReportMetrics m;
  m.char_width = CharWidth(fm);
  m.line_height = std::max(1, fm.height());
  m.ascent = fm.ascent();
  // Centres the report: with area 800, width 100 and char_width 7, this gives 400 - 350 = 50 and a
  // right_end of 750. A report wider than the area gets a negative margin.
  m.left_margin = static_cast<int>(area_width / 2.0 - report_width * m.char_width / 2.0);
  m.right_end = m.left_margin + report_width * m.char_width;
  return m;
}

QFont ShrunkFont(const QFont& font, const QPaintDevice* device, int report_width, int area_width,
                 int floor_points, int lines, int height) {
  QFont f = font;
  // A size not set in whole points is rounded from pointSizeF and kept at least 1.
  if (f.pointSize() <= 0) f.setPointSize(std::max(1, static_cast<int>(f.pointSizeF() + 0.5)));
  if (f.pointSize() <= 0) f.setPointSize(10);
  auto too_big = [&] {
    const QFontMetrics fm = Metrics(f, device);
    if (report_width * ReportMetrics::CharWidth(fm) > area_width) return true;
    return height > 0 && lines * std::max(1, fm.height()) > height;
  };
  while (f.pointSize() > floor_points && too_big()) f.setPointSize(f.pointSize() - 1);
  return f;
}

void SetLineFont(QPainter& p, const QFont& font, bool bold) {
  QFont f = font;
  f.setBold(bold);
  p.setFont(f);
}

void PaintReportCell(QPainter& p, const ReportCell& cell, const ReportMetrics& m, int y, LineRoom* room) {
  switch (cell.kind) {
    case ReportCell::Kind::kVRule:
      p.setPen(QPen(Qt::black, 0));
      p.drawLine(m.X(cell.column), y, m.X(cell.column), y + m.line_height);
      return;
    case ReportCell::Kind::kHRule:
      p.setPen(QPen(Qt::black, 0));
      p.drawLine(m.X(cell.column), y, m.X(cell.column2), y);
      return;
    case ReportCell::Kind::kLeft:
    case ReportCell::Kind::kRight:
    case ReportCell::Kind::kCentre: {
      const QFontMetrics fm = p.fontMetrics();
      const int width = fm.horizontalAdvance(cell.text);
      int x = m.X(cell.column);
      // Right-aligned text ends at its column, and centred text straddles it.
      if (cell.kind == ReportCell::Kind::kRight) x -= width;
      if (cell.kind == ReportCell::Kind::kCentre) x -= width / 2;
      // The visible text is what must not touch the one before it: amounts
      // carry their column's blanks in front.
      qsizetype end = cell.text.size(), lead = 0;
      while (end > 0 && cell.text[end - 1] == u' ') --end;
      // A text of blanks only draws nothing and leaves `room` as it was.
      if (end == 0) return;
      while (cell.text[lead] == u' ') ++lead;
      const int meant = x;
      // Only a text meant to start at or right of the previous one is moved. For example, if the
      // previous text's visible part plus a blank ends at 300, a text meant for 290 with two
      // leading blanks is shifted so its first visible character lands at 300.
      if (room != nullptr && x >= room->start) {
        x = std::max(x, room->min_x - fm.horizontalAdvance(cell.text.left(lead)));
      }
      p.setPen(Qt::black);
      p.drawText(x, y + m.ascent, cell.text);
      if (room != nullptr) {
        // Records where the text was meant to go, not the shifted x, so the next cell compares
        // against the intended layout.
        room->start = meant;
        room->min_x = x + fm.horizontalAdvance(cell.text.left(end)) + fm.horizontalAdvance(QChar(' '));
      }
      return;
    }
    default:
      return;
  }
}

void PaintUnderline(QPainter& p, const ReportMetrics& m, int y) {
  p.setPen(QPen(Qt::black, 0));
  p.drawLine(m.left_margin, y, m.right_end, y);
}

}  // namespace kpr
