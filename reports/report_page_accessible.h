// The report's page as assistive technology reads it. The viewer paints the
// report itself; the page area is an empty widget that takes the keyboard
// focus and answers a screen reader: a read-only multi-line text of the
// lines on screen (as the text export writes them), the caret at the start
// of the viewer's current line. A screen reader that follows the caret thus
// reads the report line by line as the user scrolls it. The chart beside a
// report is given the role of a chart.
#pragma once

#include <QString>
#include <QWidget>

namespace kpr {

class ReportViewer;

class ReportPageArea : public QWidget {
  Q_OBJECT
 public:
  explicit ReportPageArea(ReportViewer& viewer);

  ReportViewer& viewer() const { return viewer_; }

  // A document line as the text export writes it.
  QString LineText(int line) const;
  // The lines on screen, one text line each, joined by "\n".
  QString ScreenText() const;
  // The offset in ScreenText() where line `line` of the document begins
  // (the end of the text for a line after the screen, 0 before it).
  int LineOffset(int line) const;
  // The document line that holds `offset` of ScreenText().
  int LineAt(int offset) const;

  // Tells a screen reader what changed after the viewer scrolled or moved
  // its caret: the new text when the screen shows other lines, then the
  // caret.
  void NotifyChanged();

 private:
  ReportViewer& viewer_;
  QString told_text_;  // the screen text a screen reader was last given
};

}  // namespace kpr
