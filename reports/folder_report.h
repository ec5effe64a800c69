// The frame every folder-based report runs: the folders chosen, the titles
// (the folder's name in front of title 1 when exactly one folder is chosen,
// title 2 the date range), the "Building Report" progress around the scan,
// the closing lines, "Included Folders:" when several folders are chosen,
// and (RunFolderReport, reports/report_runs.h) the viewer or "Report
// contains no data.".
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "data/data_store.h"
#include "reports/report_folders.h"
#include "reports/report_layout.h"

namespace kpr {

// What one run of a folder-based report covers.
struct ReportScope {
  std::vector<int> folders;  // chosen folders, in folder-number order
  QDate from, through;       // the report range, both ends included
  QDate fiscal_start;        // FiscalYearStart(from)

  bool Includes(int folder) const { return SelectedFolderIndex(folders, folder) >= 0; }
};

// A report's own part of the frame.
struct FolderReport {
  QString title;
  int width = 0;
  int cells = 0;
  QStringList formats;
  std::vector<QStringList> headings;
  QString section_heading;
  // Appends the report's lines; `progress` takes the position 0..100.
  std::function<void(const ReportScope&, ReportLayout&, const std::function<void(int)>& progress)>
      scan;
  // The closing lines after a scan that produced lines.
  std::function<void(const ReportScope&, ReportLayout&)> close;
};

// Steps 3 to 8 of the frame for chosen folders: the document is built in
// `layout` (started here; lines_per_page from the printer); returns false
// when the scan produced no line. The closing lines and the folder list are
// appended only when it did. REQUIRES: FOLDER open, the settings in force.
bool BuildFolderReport(DataStore& store, const FolderReport& report, const ReportScope& scope,
                       int lines_per_page, ReportLayout& layout);

// The scope for chosen folders and a range, with the fiscal year's start
// from the settings in force.
ReportScope MakeScope(const DataStore& store, std::vector<int> folders, const QDate& from,
                      const QDate& through);

}  // namespace kpr
