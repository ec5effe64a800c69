/*
 * Builds a report document line by line and handles its pagination through ReportLayout.
 * StartReport resets the page counters and creates the document, and builders then call
 * CheckPageBreak and ChangeSection, which append page and section headers. Every header routine
 * appends through NewLine, so LinesOnPage counts each line since the current page began.
 * TakeDocument finishes the document and hands it over, and FreeReport drops it.
 */
#include "reports/report_layout.h"

#include "text/amount_text.h"
#include "text/clock.h"
#include "text/date_text.h"
#include "text/locale_formats.h"

namespace kpr {

void ReportLayout::StartReport(int report_width, int cells_per_line, int lines_per_page) {
  LinesPerPage = lines_per_page;
  // With PageNumber 0, the first CheckPageBreak always starts page 1, whatever `needed` is.
  LinesOnPage = -1;
  PageNumber = 0;
  RowDateFormat = TwoDigitDateFormat();
  ColumnHeadings.assign(1, QStringList());
  // One heading line of cells_per_line empty cells, while the formats list holds one entry fewer.
  for (int i = 0; i < cells_per_line; ++i) ColumnHeadings[0].append(QString());
  ColumnFormats.clear();
  for (int i = 0; i + 1 < cells_per_line; ++i) ColumnFormats.append(QString());
  doc_ = std::make_unique<ReportDocument>(report_width, cells_per_line, lines_per_page, sink_);
  decimal_ = LocaleFormats::DecimalSeparator();
  group_ = LocaleFormats::ThousandsSeparator();
}

void ReportLayout::FreeReport() {
  doc_.reset();
  ColumnHeadings.clear();
  ColumnFormats.clear();
}

std::unique_ptr<ReportDocument> ReportLayout::TakeDocument() {
  if (doc_ != nullptr) doc_->Finish();
  ColumnHeadings.clear();
  ColumnFormats.clear();
  return std::move(doc_);
}

void ReportLayout::NewLine() {
  doc_->NewLine();
  ++LinesOnPage;
}

void ReportLayout::AddTitleLines() {
  // The cell begins with "C" and the centre column as PadNumber writes it in two places; for
  // example, width 80 centres the titles on column 40.
  const QString centre = "C" + PadNumber(ReportWidth() / 2, 2);
  for (const QString& title : ReportTitles) {
    NewLine();
    Set(0, centre + title);
    SetStyle("B");
  }
}

void ReportLayout::AddSectionHeading() {
  NewLine();
  NewLine();
  Set(0, "L00" + SectionHeading);
}

void ReportLayout::AddColumnHeadings() {
  NewLine();
  for (const QStringList& heading : ColumnHeadings) {
    NewLine();
    for (int c = 0; c < CellsPerLine() && c < heading.size(); ++c) {
      doc_->SetCell(c, LastLine(), heading[c]);
    }
  }
}

bool ReportLayout::CheckPageBreak(int needed, bool with_headings) {
  // For example, with LinesPerPage 60 and LinesOnPage 55, a 5-line group gives needed 60 and fits,
  // while a 6-line group starts a page.
  if (PageNumber > 0 && needed <= LinesPerPage) return false;
  ++PageNumber;
  if (PageNumber > 1) {
    NewLine();
    Set(0, "EJECT");
  }
  // The EJECT line above was still counted on the old page; the count restarts here, so the page
  // line below makes it 1.
  LinesOnPage = 0;
  NewLine();
  Set(0, "L00Page " + QString::number(PageNumber));
  Set(1, "R" + PadNumber(ReportWidth(), 2) + LocaleFormats::DateToText(Clock::Today()));
  NewLine();
  AddTitleLines();
  AddSectionHeading();
  if (with_headings) AddColumnHeadings();
  return true;
}

void ReportLayout::ChangeSection() {
  if (doc_->Empty()) return;
  // When a page was started, its header already holds the new section heading and column headings,
  // so nothing more is added.
  if (CheckPageBreak(LinesOnPage + 6, true)) return;
  NewLine();
  AddSectionHeading();
  AddColumnHeadings();
}

QString ReportAmountText(Money value) { return value.ToText("%13.2n"); }

QString ReportLayout::AmountText(Money value) const {
  // Uses the separators captured in StartReport instead of reading LocaleFormats on every call.
  return FormatCentsGrouped(value.cents(), 13, decimal_, group_);
}

}  // namespace kpr
