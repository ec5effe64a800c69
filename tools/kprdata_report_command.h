// kprdata report: the program's reports without a window, as the viewer
// exports them, prints them to PDF or saves the profit chart.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

// args: report DIR NAME [--option value...]. Opens the books itself once
// its options are checked, and runs where the directory is read-only too
// (unless the books would need mending first); its pages are measured and drawn through ReportPages
// (tools/kprdata_drawing.h).
// Returns the exit status; a bad request throws ReportError, a report
// without lines NoData.
int ReportCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
