/*
 * Helpers shared by folder-based reports. They find a folder in the chosen list, read a folder's
 * name from the FOLDER table, and append the list of included folders. They also keep a
 * fiscal-year start valid and find the fiscal year containing a date.
 */
#include "reports/report_folders.h"

#include <algorithm>

namespace kpr {

int SelectedFolderIndex(const std::vector<int>& folders, int folder) {
  const auto it = std::find(folders.begin(), folders.end(), folder);
  return it == folders.end() ? -1 : static_cast<int>(it - folders.begin());
}

QString FolderTitleName(DataStore& store, int n) {
  const Moved found = store.folders().SeekNumber(n);
  store.ExitOnFailure(found.status);
  if (!found.Found()) return QString();
  return store.LoadFolder().FolName.trimmed();
}

void AddIncludedFolders(DataStore& store, ReportLayout& layout, const std::vector<int>& folders) {
  layout.NewLine();
  layout.NewLine();
  bool first = true;
  for (int n : folders) {
    layout.CheckPageBreak(layout.LinesOnPage + 1, false);
    layout.NewLine();
    if (first) layout.Set(0, "L00Included Folders:");
    first = false;
    const Moved found = store.folders().SeekNumber(n);
    store.ExitOnFailure(found.status);
    if (found.Found()) {
      // The stored name is used untrimmed, unlike in FolderTitleName.
      layout.Set(1, "L18" + store.LoadFolder().FolName);
    }
  }
}

bool ClampFiscalStart(int* fy_month, int* fy_day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 2 with day 30 becomes 2 and 28 and returns false. The 28-day February keeps the start
  // valid in leap years too.
  const int month = std::clamp(*fy_month, 1, 12);
  const int day = std::clamp(*fy_day, 1, kDays[month - 1]);
  const bool same = month == *fy_month && day == *fy_day;
  *fy_month = month;
  *fy_day = day;
  return same;
}

QDate FiscalYearStart(const QDate& date, int fy_month, int fy_day) {
  int year = date.year();
  // With a start of April 1, March 15 2024 gives 2023-04-01, while April 1 2024 gives 2024-04-01.
  if ((date.month() == fy_month && date.day() < fy_day) || date.month() < fy_month) --year;
  return QDate(year, fy_month, fy_day);
}

}  // namespace kpr
