// The report viewer (the form TReportF): a maximized window that paints the lines of
// one report document with the report font and scrolls them. It never
// changes the document; Print and Export render it (report_printer.h,
// report_export.h).
//
// Metrics (ComputeMetrics) come from a copy of the report font, shrunk point
// by point while the report is wider than the area left of the scroll bar,
// never below 8 points. The scroll bar shows only when the document has more
// lines than a screen holds.
//
// A report with a chart gets two tabs above the page, "Report" and "Chart"
// (Alt+R, Alt+C, or Ctrl+Tab to switch); Print adds the chart on a page of
// its own, and Export saves it as a PNG or SVG file.
//
// For a screen reader the viewer keeps a current line, the caret: the top
// line on screen while the keys scroll the report, and at the end of the
// scroll range (or in a report that fits one screen) Down and Up move it
// through the lines on screen. The page area reads it out
// (report_page_accessible.h); the chart's figures are its accessible
// description.
#pragma once

#include <QDialog>
#include <QFont>

#include "reports/report_chart.h"
#include "reports/report_document.h"
#include "reports/report_metrics.h"
#include "data/ui_services.h"

class QChartView;
class QPrinter;
class QScrollBar;
class QStackedWidget;
class QTabBar;


namespace kpr {

class ReportPageArea;

class ReportViewer : public QDialog {
  Q_OBJECT
 public:
  // doc, printer and ui must outlive the window; printer may be null.
  ReportViewer(const ReportDocument& doc, const QFont& report_font, QPrinter* printer, UiServices& ui,
               QWidget* parent = nullptr, ChartMaker chart = {});

  static constexpr int kFloorPoints = 8;

  // Lays out the metrics for the current size, the scroll bar at 0.
  void ComputeMetrics();

  const ReportDocument& document() const { return doc_; }
  const ReportMetrics& metrics() const { return metrics_; }
  const QFont& screen_font() const { return font_; }
  int lines_per_screen() const { return lines_per_screen_; }
  int first_line() const { return first_line_; }
  // The last document line on screen.
  int last_screen_line() const;
  int caret_line() const { return caret_line_; }
  // Moves the caret to `line` (kept within the document), scrolling the
  // report when the line is off screen.
  void SetCaretLine(int line);
  ReportPageArea* page_area() const { return area_; }
  int available_width() const;
  QScrollBar* scroll_bar() const { return scroll_; }
  // Null for a report without a chart.
  QTabBar* tabs() const { return tabs_; }
  QChartView* chart_view() const { return chart_view_; }

  // Shows the chart (true) or the report's page; no-op without a chart.
  void ShowChart(bool chart);
  bool ChartShown() const;

  void PrintClicked();
  void ExportClicked(bool tabs);
  void SaveChartClicked(ChartFormat format);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect ReportArea() const;
  void MoveCaretByKey(int key);

  const ReportDocument& doc_;
  QFont report_font_;
  QPrinter* printer_;
  UiServices& ui_;
  ChartMaker chart_;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QChartView* chart_view_ = nullptr;
  ReportPageArea* area_;
  QScrollBar* scroll_;
  QFont font_;
  ReportMetrics metrics_;
  int lines_per_screen_ = 1;
  int first_line_ = 0;
  int caret_line_ = 0;
};

}  // namespace kpr
