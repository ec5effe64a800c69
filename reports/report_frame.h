// What a report run needs besides its tables, and the end that every report
// builder shares: "Report contains no data." for an empty document,
// otherwise the viewer, shown modally.
#pragma once

#include <QFont>

#include "reports/report_chart.h"
#include "reports/report_layout.h"
#include "data/data_store.h"

class QPrinter;
class QWidget;

namespace kpr {

struct ReportEnvironment {
  DataStore& store;
  QFont font;                  // the report font
  QPrinter* printer = nullptr;  // the printer of Page Setup; null: none
  QWidget* parent = nullptr;    // the viewer's parent
};

// Shows the finished document (or the no-data message), with its chart when
// there is one, and frees the layout.
void ShowReport(ReportLayout& layout, const ReportEnvironment& env, const ChartMaker& chart = {});

}  // namespace kpr
