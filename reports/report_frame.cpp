/*
 * Ends a report run: shows the no-data message or the modal viewer, then frees the layout in
 * either case.
 */
#include "reports/report_frame.h"

#include "reports/report_viewer.h"

namespace kpr {

void ShowReport(ReportLayout& layout, const ReportEnvironment& env, const ChartMaker& chart) {
  UiServices& ui = env.store.ui();
  if (!layout.Started() || layout.LastLine() < 0) {
    ui.Inform("Report contains no data.");
  } else {
    ReportViewer viewer(layout.document(), env.font, env.printer, ui, env.parent, chart);
    ui.RunModal(&viewer);
  }
  layout.FreeReport();
}

}  // namespace kpr
