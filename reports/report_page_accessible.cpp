/*
 * Exposes the viewer's page to Qt accessibility. The first ReportPageArea installs a factory that
 * creates a ReportPageAccessible for each area. That interface answers text queries from
 * ScreenText, the lines from the viewer's first_line to last_screen_line in text export form.
 * LineOffset and LineAt convert between offsets in that text and document lines. NotifyChanged
 * sends text, caret and description events, and it keeps the last text it sent so that an
 * unchanged screen gets no text update.
 */
#include "reports/report_page_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "reports/report_export.h"
#include "reports/report_viewer.h"

namespace kpr {
namespace {

// Acts as both the widget and the text interface; interface_cast hands out this object when Qt
// asks for TextInterface.
class ReportPageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReportPageAccessible(ReportPageArea* area)
      : QAccessibleWidget(area, QAccessible::EditableText), area_(area) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.editable = false;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    const ReportViewer& v = area_->viewer();
    switch (t) {
      case QAccessible::Name:
        return QStringLiteral("Report");
      case QAccessible::Description:
        return QStringLiteral("Line %1 of %2")
            .arg(v.caret_line() + 1)
            .arg(v.document().LastLine() + 1);
      case QAccessible::Value:
        return QString();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  // Nothing can be selected: the report is read, not edited.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}

  // The cursor sits at the start of the caret's line, or at the text end when that line is below
  // the screen.
  int cursorPosition() const override { return area_->LineOffset(area_->viewer().caret_line()); }
  void setCursorPosition(int position) override {
    // Only the line is taken from the position; the viewer's caret moves to the start of that
    // line.
    area_->viewer().SetCaretLine(area_->LineAt(position));
  }

  QString text(int start, int end) const override {
    const QString all = area_->ScreenText();
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    // A negative end means the end of the text, and clamping end to at least start keeps the
    // length from going negative.
    end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(area_->ScreenText().size()); }

  // Each character occupies one char_width-by-line_height cell of the column grid, with y measured
  // from the first line on screen.
  QRect characterRect(int offset) const override {
    const ReportViewer& v = area_->viewer();
    const int line = area_->LineAt(offset);
    const int column = std::clamp(offset - area_->LineOffset(line), 0,
                                  static_cast<int>(area_->LineText(line).size()));
    const ReportMetrics& m = v.metrics();
    const int x = m.X(column);
    const int y = (line - v.first_line()) * m.line_height;
    const QPoint top_left = area_->mapToGlobal(QPoint(x, y));
    return QRect(top_left, QSize(m.char_width, m.line_height));
  }

  int offsetAtPoint(const QPoint& point) const override {
    const ReportViewer& v = area_->viewer();
    const QPoint local = area_->mapFromGlobal(point);
    // Points outside the widget, or below the last line on screen, have no offset.
    if (!area_->rect().contains(local)) return -1;
    const ReportMetrics& m = v.metrics();
    const int line = v.first_line() + local.y() / std::max(1, m.line_height);
    if (line > v.last_screen_line()) return -1;
    // A point left of the margin gives a negative column, which the clamp below turns into 0.
    const int column = (local.x() - m.left_margin) / std::max(1, m.char_width);
    return area_->LineOffset(line) +
           std::clamp(column, 0, static_cast<int>(area_->LineText(line).size()));
  }

  // Scrolling to a substring moves the viewer's caret to the line holding its start.
  void scrollToSubstring(int start, int) override {
    area_->viewer().SetCaretLine(area_->LineAt(start));
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }

 private:
  ReportPageArea* area_;
};

QAccessibleInterface* MakeReportPageAccessible(const QString& class_name, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // Compared with the full class name, namespace included, that Qt passes to the factory.
  if (class_name == QLatin1String("kpr::ReportPageArea")) {
    return new ReportPageAccessible(static_cast<ReportPageArea*>(object));
  }
  // Qt gives a chart's view no role of its own ("filler"): say it is a
  // chart, so that its name and figures are read as one.
  if (class_name == QLatin1String("QChartView")) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
  }
  return nullptr;
}

}  // namespace

ReportPageArea::ReportPageArea(ReportViewer& viewer) : viewer_(viewer) {
  // The function-local static installs the factory once per process, on the first construction.
  static const bool installed = [] {
    QAccessible::installFactory(MakeReportPageAccessible);
    return true;
  }();
  (void)installed;
  setObjectName("ReportPage");
  setFocusPolicy(Qt::StrongFocus);
  // Mouse events go to whatever lies beneath the area, while the area still takes the keyboard
  // focus.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ReportPageArea::LineText(int line) const {
  return ExportLine(viewer_.document(), line, ExportLayout::kText);
}

QString ReportPageArea::ScreenText() const {
  QStringList lines;
  for (int line = viewer_.first_line(); line <= viewer_.last_screen_line(); ++line) {
    lines << LineText(line);
  }
  return lines.join('\n');
}

// Each line on screen takes its text and a line end, the last one no end.
int ReportPageArea::LineOffset(int line) const {
  // For screen lines "ab", "cde" and "f", the offsets are 0, 3 and 7, and the text has 8
  // characters.
  int offset = 0;
  for (int l = viewer_.first_line(); l < line && l <= viewer_.last_screen_line(); ++l) {
    offset += static_cast<int>(LineText(l).size()) + (l < viewer_.last_screen_line() ? 1 : 0);
  }
  return offset;
}

int ReportPageArea::LineAt(int offset) const {
  // With the same lines, the running ends are 2, 6 and 8. Offset 2 (the line end after "ab")
  // belongs to the first line, offset 3 to the second, and offset 8, the text end, to the third.
  int end = -1;  // where the line's end is, or the text's end after the last
  for (int l = viewer_.first_line(); l <= viewer_.last_screen_line(); ++l) {
    end += static_cast<int>(LineText(l).size()) + 1;
    if (offset <= end) return l;
  }
  // Offsets past the end of the text fall on the last line on screen.
  return viewer_.last_screen_line();
}

void ReportPageArea::NotifyChanged() {
  // When no assistive technology is listening, the screen text is not even built.
  if (!QAccessible::isActive()) return;
  const QString text = ScreenText();
  if (text != told_text_) {
    // A single update at offset 0 replaces the whole old text with the new one.
    QAccessibleTextUpdateEvent update(this, 0, told_text_, text);
    QAccessible::updateAccessibility(&update);
    told_text_ = text;
  }
  // The caret and description events are sent even when the text did not change, as the caret may
  // have moved.
  QAccessibleTextCursorEvent caret(this, LineOffset(viewer_.caret_line()));
  QAccessible::updateAccessibility(&caret);
  QAccessibleEvent description(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&description);
}

}  // namespace kpr
