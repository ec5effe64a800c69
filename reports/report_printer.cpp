/*
 * Prints report documents through QPrinter. LinesPerPage tells builders how many lines a page
 * holds. PrintReport shrinks the font to the page, paints each line with PaintReportLine and turns
 * each EJECT line into a new page after a cancel check. PrintReportToPdf sets up a PDF printer and
 * calls PrintReport. PrintReportDocument chooses between the printer and a PDF file, wrapping the
 * work in progress reporting and user messages.
 */
#include "reports/report_printer.h"

#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

#include "reports/report_layout.h"
#include "reports/report_metrics.h"
#include "text/program_name.h"

namespace kpr {
namespace {

constexpr int kTopMarginLines = 3;
// Lines a page holds beyond LinesPerPage: the top margin and as much again
// below, as LinesPerPage is measured from a real printer.
constexpr int kSpareLines = 6;

}  // namespace

bool HasPrinter(const QPrinter* printer) {
  // NativeFormat excludes PDF output, and at least one printer must be installed.
  return printer != nullptr && printer->outputFormat() == QPrinter::NativeFormat &&
         !QPrinterInfo::availablePrinterNames().isEmpty();
}

int LinesPerPage(const QPrinter* printer, const QFont& font) {
  if (!HasPrinter(printer)) return kUnmeasuredPageLines;
  const QFontMetrics fm(font, printer);
  const int height = printer->pageLayout().paintRectPixels(printer->resolution()).height();
  // For example, a paint height of 6600 pixels with 100-pixel lines gives 66 - 6 = 60 lines.
  return height / std::max(1, fm.height()) - kSpareLines;
}

int PrintReport(const ReportDocument& doc, const QFont& font, QPrinter* printer,
                const ChartMaker& chart, const std::function<bool(int)>& go_on) {
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // The font may shrink down to 1 point, until LinesPerPage + 6 lines fit the page height and the
  // width fits the page.
  const QFont f = ShrunkFont(font, printer, doc.ReportWidth(), page.width(), 1,
                             doc.LinesPerPage() + kSpareLines, page.height());
  const ReportMetrics m = ReportMetrics::Measure(f, printer, page.width(), doc.ReportWidth());
  const int top = kTopMarginLines * m.line_height;
  QPainter p;
  if (!p.begin(printer)) return -1;
  p.setBrush(Qt::NoBrush);
  int pages = 1;
  int y = top;
  bool stopped = false;
  for (int line = 0; line <= doc.LastLine() && !stopped; ++line) {
    y = PaintReportLine(p, doc, line, f, m, y, page.width(), [&](int) {
      // Between pages the user may stop it.
      if (go_on && !go_on(static_cast<int>(int64_t{line} * 100 / std::max(1, doc.LastLine())))) {
        stopped = true;
        // Returns y unchanged; `stopped` then ends the outer loop after this line.
        return y;
      }
      printer->newPage();
      ++pages;
      // PaintReportLine adds a line height after the EJECT line, so returning one line above the
      // margin makes the next line start exactly at `top`.
      return top - m.line_height;
    });
  }
  if (stopped) {
    printer->abort();
    p.end();
    return 0;
  }
  // The chart is wider than high: its page is turned to landscape, and the
  // printer's layout is put back for the next print.
  const QPageLayout chosen = printer->pageLayout();
  if (chart) {
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->newPage();
    ++pages;
    const QRect chart_page = printer->pageLayout().paintRectPixels(printer->resolution());
    PaintChartPage(*chart(), p, QRect(QPoint(0, 0), chart_page.size()));
  }
  // The layout is restored whether or not ending the painter succeeded; a failed end gives -1.
  const bool ended = p.end();
  printer->setPageLayout(chosen);
  return ended ? pages : -1;
}

bool PrintReportToPdf(const ReportDocument& doc, const QFont& font, const QPrinter* layout_from,
                      const QString& path, const ChartMaker& chart,
                      const std::function<bool(int)>& go_on) {
  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  pdf.setOutputFileName(path);
  if (layout_from != nullptr) pdf.setPageLayout(layout_from->pageLayout());
  pdf.setCreator(kProgramName);
  pdf.setDocName("Report");
  const int pages = PrintReport(doc, font, &pdf, chart, go_on);
  if (pages == 0) QFile::remove(path);  // stopped: no part of a report is left
  // Success also needs a non-empty file on disk.
  return pages > 0 && QFileInfo(path).size() > 0;
}

bool PrintReportDocument(const ReportDocument& doc, const QFont& font, QPrinter* printer,
                         UiServices& ui, const ChartMaker& chart) {
  // The pages are drawn with their progress shown and a Cancel.
  struct Work {
    UiServices& ui;
    // The destructor calls EndWork when the scope closes, so progress ends before any message is
    // shown.
    explicit Work(UiServices& u) : ui(u) { ui.BeginWork("Printing Report"); }
    ~Work() { ui.EndWork(); }
  };
  const auto go_on = [&ui](int position) { return ui.StepWork(position); };
  if (HasPrinter(printer)) {
    int pages = 0;
    {
      Work work(ui);
      pages = PrintReport(doc, font, printer, chart, go_on);
    }
    if (pages > 0) return true;
    if (pages == 0) {
      ui.Inform("Printing was cancelled.");
      return false;
    }
    ui.Message(UiServices::Kind::kError, UiServices::Buttons::kOk,
               "Unable to print to " + printer->printerName());
    return false;
  }
  // The working directory is restored after the file dialog.
  const QString current = QDir::currentPath();
  QString path = ui.ChooseSaveFile("No printer is installed - Print Report to PDF File",
                                   "PDF files (*.pdf *.PDF)");
  QDir::setCurrent(current);
  if (path.isEmpty()) return false;
  // A name without a suffix gets ".pdf".
  if (QFileInfo(path).suffix().isEmpty()) path += ".pdf";
  bool cancelled = false;
  bool printed = false;
  {
    Work work(ui);
    // The printer, even though it is not a real one, lends its page layout to the PDF.
    printed = PrintReportToPdf(doc, font, printer, path, chart, [&](int position) {
      // Records the cancel, so that a stopped print is told apart from a failed write.
      cancelled = !go_on(position);
      return !cancelled;
    });
  }
  if (cancelled) {
    ui.Inform("Printing was cancelled: no PDF file was written.");
    return false;
  }
  if (!printed) {
    ui.Inform("Unable to save to: " + path);
    return false;
  }
  ui.Inform("No printer is installed: the report was printed to the PDF file " + path);
  return true;
}

}  // namespace kpr
