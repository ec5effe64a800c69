/*
 * Builds the scope of a folder-based report and runs the shared frame around the report's own
 * scan. MakeScope fixes the fiscal year's start from the stored settings. BuildFolderReport then
 * starts the layout and sets its titles and column formats. It wraps the scan in the progress
 * display and appends the closing lines and the folder list only when the scan produced a line.
 */
#include "reports/folder_report.h"

#include <algorithm>

#include "reports/report_folders.h"
#include "text/locale_formats.h"

namespace kpr {

ReportScope MakeScope(const DataStore& store, std::vector<int> folders, const QDate& from,
                      const QDate& through) {
  ReportScope scope;
  scope.folders = std::move(folders);
  scope.from = from;
  scope.through = through;
  int month = store.Settings().FyMonth, day = store.Settings().FyDay;
  ClampFiscalStart(&month, &day);
  scope.fiscal_start = FiscalYearStart(from, month, day);
  return scope;
}

bool BuildFolderReport(DataStore& store, const FolderReport& report, const ReportScope& scope,
                       int lines_per_page, ReportLayout& layout) {
  layout.StartReport(report.width, report.cells, lines_per_page);
  QString title = report.title;
  if (scope.folders.size() == 1) {
    title = FolderTitleName(store, scope.folders.front()) + " " + title;
  }
  layout.ReportTitles = {title, "for " + LocaleFormats::DateToText(scope.from) + " through " +
                                    LocaleFormats::DateToText(scope.through)};
  layout.ColumnFormats = report.formats;
  layout.ColumnHeadings = report.headings;
  layout.SectionHeading = report.section_heading;
  UiServices& ui = store.ui();
  ui.ShowProgress(true, kBuildingReport);
  report.scan(scope, layout, [&ui](int position) { ui.SetProgress(position); });
  ui.ShowProgress(false, QString());
  // A LastLine below zero means the scan appended no line. The closing lines and the folder list
  // are then skipped and the caller gets false.
  if (layout.LastLine() < 0) return false;
  if (report.close) report.close(scope, layout);
  if (scope.folders.size() > 1) AddIncludedFolders(store, layout, scope.folders);
  return true;
}

}  // namespace kpr
