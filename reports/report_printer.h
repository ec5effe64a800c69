// Printing a report document: every line to the printer, a new page at
// each "EJECT" line and nowhere else. The font is a copy of the report font
// shrunk until the report fits the page width and a page holds its
// LinesPerPage lines below the top margin of three lines. A report with a
// chart prints it on a landscape page of its own after the report's pages.
#pragma once

#include <functional>

#include <QFont>
#include <QString>

#include "reports/report_chart.h"
#include "reports/report_document.h"
#include "data/ui_services.h"

class QPrinter;

namespace kpr {

// True when `printer` is a real printer (not PDF output) and one is installed.
bool HasPrinter(const QPrinter* printer);

// Most lines of a page: Trunc(page height / height of "A") - 6 with the report
// font on the printer, unshrunk; kUnmeasuredPageLines (60) without a printer.
int LinesPerPage(const QPrinter* printer, const QFont& font);

// Paints the document on `printer` (a printer or a PDF file already set on
// it), then the chart when there is one. Before each new page go_on (when
// given) is asked with the share of lines done (0..100); false stops and
// aborts the print. Returns the number of pages, 0 when stopped, or -1
// when the device could not start.
int PrintReport(const ReportDocument& doc, const QFont& font, QPrinter* printer,
                const ChartMaker& chart = {}, const std::function<bool(int)>& go_on = {});

// Writes the pages to a PDF file with the page layout of `layout_from` (or
// the default page when null). False when the file could not be written or
// go_on stopped it (then no file is left).
bool PrintReportToPdf(const ReportDocument& doc, const QFont& font, const QPrinter* layout_from,
                      const QString& path, const ChartMaker& chart = {},
                      const std::function<bool(int)>& go_on = {});

// The viewer's Print: to the printer when there is one; otherwise says so,
// asks for a PDF file name and writes the pages there. The pages are drawn
// with the work's progress and a Cancel ("Printing Report"); cancelled, it
// says so and leaves no file. "Unable to save to: " + the name when that
// fails. True when pages were printed or written.
bool PrintReportDocument(const ReportDocument& doc, const QFont& font, QPrinter* printer,
                         UiServices& ui, const ChartMaker& chart = {});

}  // namespace kpr
