// The routines every folder-based report shares (the folder choice itself,
// SelectReportFolders, is in reports/folder_choice_dialog.h).
#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "reports/report_layout.h"
#include "data/data_store.h"

namespace kpr {

// Position of `folder` in `folders`, -1 when absent.
int SelectedFolderIndex(const std::vector<int>& folders, int folder);

// The trimmed name of folder n, empty when there is none. REQUIRES: FOLDER open.
QString FolderTitleName(DataStore& store, int n);

// After a report's closing lines, when more than one folder was chosen: two
// blank lines, then one line per folder (page breaks allowed between them),
// the first with "Included Folders:", each with the folder's stored name at
// column 18. REQUIRES: FOLDER open, report started.
void AddIncludedFolders(DataStore& store, ReportLayout& layout, const std::vector<int>& folders);

// The fiscal year's start as the settings hold it, made a day that exists
// in every year: the month kept in 1..12, the day within the month (a
// February of 28 days). Returns false when it had to change either, so
// settings damaged outside the program never make a start that does not
// exist.
bool ClampFiscalStart(int* fy_month, int* fy_day);

// The latest start of a fiscal year (month fy_month, day fy_day) on or
// before `date`. REQUIRES: the fiscal start exists in every year.
QDate FiscalYearStart(const QDate& date, int fy_month, int fy_day);

}  // namespace kpr
