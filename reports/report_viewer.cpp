/*
 * Builds the report window: a menu bar, a bevel line, and a stacked page holding the report area
 * with its scroll bar, plus a chart view switched by tabs when a chart maker is given. The window
 * itself paints the visible document lines into the area's rectangle. ComputeMetrics fixes the
 * font, line height, lines per screen and scroll range; it runs on show, on resize and on
 * returning from the chart. The scroll bar's value is the first line on screen: keys and the wheel
 * move the bar, the caret follows, and each change notifies the page area. Print and Export pass
 * the document and chart maker to other code.
 */
#include "reports/report_viewer.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "reports/report_export.h"
#include "reports/report_page_accessible.h"
#include "reports/report_printer.h"

namespace kpr {

ReportViewer::ReportViewer(const ReportDocument& doc, const QFont& report_font, QPrinter* printer,
                           UiServices& ui, QWidget* parent, ChartMaker chart)
    : QDialog(parent),
      doc_(doc),
      report_font_(report_font),
      printer_(printer),
      ui_(ui),
      chart_(std::move(chart)) {
  setObjectName("TReportF");
  setWindowTitle("Report");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* menu = new QMenuBar(this);
  menu->setObjectName("MainMenu1");
  // Used by keyboard (Alt, or a menu's letter), the menu bar keeps the
  // focus, and would keep Escape from closing the window.
  menu->installEventFilter(this);
  menu->addAction("E&xit", this, &QDialog::accept)->setObjectName("mExit");
  menu->addAction("Print", this, &ReportViewer::PrintClicked)->setObjectName("mPrint");
  QMenu* export_menu = menu->addMenu("&Export");
  export_menu->setObjectName("mExport");
  export_menu->addAction("Ascii &Text", this, [this] { ExportClicked(false); })
      ->setObjectName("AsciiText1");
  export_menu->addAction("Tab &Delimited", this, [this] { ExportClicked(true); })
      ->setObjectName("TabDelimited1");
  if (chart_) {
    export_menu->addSeparator();
    export_menu->addAction("Chart as &PNG Image", this,
                           [this] { SaveChartClicked(ChartFormat::kPng); })
        ->setObjectName("ChartPng1");
    export_menu->addAction("Chart as &SVG Drawing", this,
                           [this] { SaveChartClicked(ChartFormat::kSvg); })
        ->setObjectName("ChartSvg1");
  }

  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setFixedHeight(1);
  area_ = new ReportPageArea(*this);  // paints nothing: the window paints the report there
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("ScrollBar1");
  QSizePolicy keep = scroll_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);  // the report area never takes its place
  scroll_->setSizePolicy(keep);
  // This slot and ComputeMetrics are the only writers of first_line_, so keys, wheel and dragging
  // the bar all pass through here.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) {
    first_line_ = v;
    // Scrolled by the bar or the wheel, the caret stays on screen.
    caret_line_ = std::clamp(caret_line_, first_line_, last_screen_line());
    update(ReportArea());
    area_->NotifyChanged();
  });

  auto* report_page = new QWidget;
  auto* row = new QHBoxLayout(report_page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(area_, 1);
  row->addWidget(scroll_);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(report_page);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menu);
  layout->addWidget(bevel);
  if (chart_) {
    // The keys stay with the window (they scroll the report): the tabs are
    // reached by their mnemonics and Ctrl+Tab, not by focus.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName("ViewTabs");
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->addTab("&Report");
    tabs_->addTab("&Chart");
    layout->addWidget(tabs_);
    // chart_() makes a fresh chart, and the view takes ownership of it; the maker itself stays in
    // chart_ and is also handed to printing and chart export.
    chart_view_ = new QChartView(chart_().release());
    chart_view_->setObjectName("ChartView");
    chart_view_->setRenderHint(QPainter::Antialiasing);
    // Shown, the chart takes the focus so that a screen reader says what
    // it shows: its figures are its description.
    chart_view_->setFocusPolicy(Qt::StrongFocus);
    chart_view_->setAccessibleName("Chart");
    chart_view_->setAccessibleDescription(chart_.Description());
    chart_view_->setFrameShape(QFrame::NoFrame);
    pages_->addWidget(chart_view_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { ShowChart(index == 1); });
    auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(toggle, &QShortcut::activated, this, [this] { ShowChart(!ChartShown()); });
  }
  layout->addWidget(pages_, 1);
  // Without a window manager to maximize it, the window takes the screen's
  // free area itself rather than opening at its minimum size.
  if (const QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);
}

int ReportViewer::available_width() const { return area_->width(); }

int ReportViewer::last_screen_line() const {
  return std::min(first_line_ + lines_per_screen_ - 1, doc_.LastLine());
}

void ReportViewer::SetCaretLine(int line) {
  caret_line_ = std::clamp(line, 0, std::max(0, doc_.LastLine()));
  if (caret_line_ < first_line_) {
    scroll_->setValue(caret_line_);
  } else if (caret_line_ > last_screen_line()) {
    scroll_->setValue(caret_line_ - lines_per_screen_ + 1);
  }
  area_->NotifyChanged();
}

// The scroll position is read once, before any action. While the bar can still move in the key's
// direction, the key scrolls and the caret lands on the new top line. At the end of the range, the
// caret itself moves through the lines on screen.
void ReportViewer::MoveCaretByKey(int key) {
  const int at = scroll_->value();
  const bool can_go_down = at < scroll_->maximum();
  const bool can_go_up = at > scroll_->minimum();
  switch (key) {
    case Qt::Key_Down:
      if (!can_go_down) return SetCaretLine(caret_line_ + 1);
      // triggerAction changes the value and so runs the valueChanged slot, which updates
      // first_line_ before SetCaretLine reads it.
      scroll_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      return SetCaretLine(first_line_);
    case Qt::Key_Up:
      if (!can_go_up) return SetCaretLine(caret_line_ - 1);
      scroll_->triggerAction(QAbstractSlider::SliderSingleStepSub);
      return SetCaretLine(first_line_);
    case Qt::Key_PageDown:
      if (!can_go_down) return SetCaretLine(doc_.LastLine());
      scroll_->triggerAction(QAbstractSlider::SliderPageStepAdd);
      return SetCaretLine(first_line_);
    case Qt::Key_PageUp:
      if (!can_go_up) return SetCaretLine(0);
      scroll_->triggerAction(QAbstractSlider::SliderPageStepSub);
      return SetCaretLine(first_line_);
    // Home and End go to the ends of the bar and the document whatever the current position.
    case Qt::Key_Home:
      scroll_->triggerAction(QAbstractSlider::SliderToMinimum);
      return SetCaretLine(0);
    case Qt::Key_End:
      scroll_->triggerAction(QAbstractSlider::SliderToMaximum);
      return SetCaretLine(doc_.LastLine());
    default:
      return;
  }
}

// The area's origin is mapped into the window's coordinates, because the window, not the area,
// does the painting.
QRect ReportViewer::ReportArea() const {
  return QRect(area_->mapTo(this, QPoint(0, 0)), area_->size());
}

bool ReportViewer::ChartShown() const {
  return chart_view_ != nullptr && pages_->currentWidget() == chart_view_;
}

void ReportViewer::ShowChart(bool chart) {
  if (chart_view_ == nullptr || chart == ChartShown()) return;
  tabs_->setCurrentIndex(chart ? 1 : 0);
  pages_->setCurrentIndex(chart ? 1 : 0);
  if (!chart && isVisible()) {
    // The window may have changed size meanwhile: lay the report out again
    // on the line it showed.
    const int line = first_line_;
    ComputeMetrics();
    scroll_->setValue(line);
  }
  if (chart) {
    chart_view_->setFocus();
  } else {
    area_->setFocus();
  }
  update();
}

// The font shrinks until the report fits the area's width, but not below kFloorPoints. With 100
// lines and 30 per screen, the range is 0 to 70 and a page step of 29 keeps one line of overlap.
// Signals stay blocked while the bar is reset, so the slot does not run on a half-set range;
// first_line_ and caret_line_ are set here directly.
void ReportViewer::ComputeMetrics() {
  const int width = available_width();
  font_ = ShrunkFont(report_font_, this, doc_.ReportWidth(), width, kFloorPoints);
  metrics_ = ReportMetrics::Measure(font_, this, width, doc_.ReportWidth());
  lines_per_screen_ = std::max(1, area_->height() / metrics_.line_height);
  const int lines = doc_.LastLine() + 1;
  scroll_->blockSignals(true);
  scroll_->setValue(0);
  first_line_ = 0;
  caret_line_ = 0;
  if (lines > lines_per_screen_) {
    scroll_->setRange(0, lines - lines_per_screen_);
    scroll_->setPageStep(std::max(1, lines_per_screen_ - 1));
    scroll_->setSingleStep(1);
    scroll_->show();
  } else {
    // The bar's size policy keeps its space while hidden, so hiding it does not widen the area
    // that the font was just fitted to.
    scroll_->setRange(0, 0);
    scroll_->hide();
  }
  scroll_->blockSignals(false);
  update();
  area_->NotifyChanged();
}

void ReportViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The area has its real size only once the window is shown.
  ComputeMetrics();
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A maximized window gets its size after it is shown; a new size lays the
  // report out again from its first line.
  if (isVisible()) ComputeMetrics();
}

// Only lines first_line_ to the last on screen are drawn, each below the one before, at the y that
// PaintReportLine returns. The lambda, when PaintReportLine calls it with a line's top, draws a
// dotted rule across the middle of that line and returns the same top.
void ReportViewer::paintEvent(QPaintEvent*) {
  if (ChartShown()) return;
  QPainter p(this);
  const QRect area = ReportArea();
  p.fillRect(area, Qt::white);
  p.setClipRect(area);
  p.translate(area.topLeft());
  p.setBrush(Qt::NoBrush);
  const int last = std::min(first_line_ + lines_per_screen_ - 1, doc_.LastLine());
  const int width = area.width();
  int y = 0;
  for (int line = first_line_; line <= last; ++line) {
    y = PaintReportLine(p, doc_, line, font_, metrics_, y, width, [&](int top) {
      QPen dotted(Qt::black, 0, Qt::DotLine);
      p.setPen(dotted);
      const int mid = top + metrics_.line_height / 2;
      p.drawLine(0, mid, width - 1, mid);
      return top;
    });
  }
}

void ReportViewer::wheelEvent(QWheelEvent* event) {
  if (ChartShown()) return;
  // angleDelta is in eighths of a degree, so one standard notch of 120 moves three lines. A
  // positive delta (the wheel turned away) lowers the value; the bar clamps it to its range.
  const int steps = event->angleDelta().y() / 40;
  scroll_->setValue(scroll_->value() - steps);
  event->accept();
}

void ReportViewer::keyPressEvent(QKeyEvent* event) {
  if (ChartShown()) {
    // With the chart shown, the keys get the dialog's default handling and do not scroll the
    // hidden report.
    QDialog::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
      MoveCaretByKey(event->key());
      return;
    default: QDialog::keyPressEvent(event);
  }
}

// Installed on the menu bar only. While a menu popup is open, Escape goes on to close that menu
// instead.
bool ReportViewer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      QApplication::activePopupWidget() == nullptr) {
    reject();  // no menu is open: Escape closes the window, as anywhere else in it
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ReportViewer::PrintClicked() {
  PrintReportDocument(doc_, report_font_, printer_, ui_, chart_);
}

void ReportViewer::ExportClicked(bool tabs) {
  ExportReport(doc_, tabs ? ExportLayout::kTabs : ExportLayout::kText, ui_);
}

void ReportViewer::SaveChartClicked(ChartFormat format) {
  // Nothing happens for a report without a chart maker.
  if (chart_) ExportChart(chart_, format, ui_);
}

}  // namespace kpr
