// What kprdata leaves to kprdata_draw. kprdata links no widget library and
// makes no GUI application (one warns on stderr where XDG_RUNTIME_DIR is not
// set, as under a plain root shell). A report that draws, as a PDF or as the
// profit chart's PNG or SVG, needs Qt Print Support and Qt Charts, which need
// Qt Widgets and a widget application; so does one whose pages an installed
// printer measures with the report font. kprdata_draw is kprdata built with
// them: kprdata puts it in its own place (exec, same arguments) for those
// runs before it reads or locks anything, so the output, messages and exit
// status are those of the one program that did all of it.
//
// Two files implement this header: kprdata_plain.cpp (kprdata) and
// kprdata_drawing.cpp (kprdata_draw).
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class QCoreApplication;

namespace kpr {

struct ProfitPeriods;
class ReportDocument;
struct SettingsRecord;

namespace kprdata {

// The application object for a run with these arguments (args: argv without
// the program's name). kprdata hands a run that draws to kprdata_draw here;
// null only when that could not be started (said on stderr).
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv,
                                                  const std::vector<std::string>& args);

// The pages of one report run: how many lines one holds, and the report and
// its chart drawn on them. In kprdata_draw they are the default printer's
// (PDF output when none is installed) with the report font of the settings;
// kprdata runs only reports that draw nothing and that no printer measures.
class ReportPages {
 public:
  // settings: the report font's stored name and size.
  explicit ReportPages(const SettingsRecord& settings);
  ~ReportPages();
  ReportPages(const ReportPages&) = delete;
  ReportPages& operator=(const ReportPages&) = delete;

  int LinesPerPage() const;
  // The pages as a PDF file with the printer's page layout; false when it
  // could not be written (then no file is left).
  bool PrintToPdf(const ReportDocument& doc, const QString& path) const;
  // The profit chart of the run's periods as a PNG (png) or SVG file; false
  // when it could not be written.
  bool SaveProfitChart(const ProfitPeriods& periods, bool png, const QString& path) const;

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

}  // namespace kprdata
}  // namespace kpr
