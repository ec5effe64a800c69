// kprdata_draw's side of tools/kprdata_drawing.h: the widget application for
// reports, and the pages on the default printer with the report font.
#include "tools/kprdata_drawing.h"

#include <QApplication>
#include <QChart>
#include <QFont>
#include <QGuiApplication>
#include <QPrinter>

#include "data/records.h"
#include "reports/headless_report.h"
#include "reports/profit_chart.h"
#include "reports/profit_report.h"
#include "reports/report_chart.h"
#include "reports/report_printer.h"

namespace kpr::kprdata {

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv,
                                                  const std::vector<std::string>& args) {
  // Reports measure fonts and charts are scene items, which needs a widget
  // application (no window is shown).
  const bool report = !args.empty() && args[0] == "report";
  if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Locale and text codecs as the program has them.
  if (report) return std::make_unique<QApplication>(argc, argv);
  return std::make_unique<QCoreApplication>(argc, argv);
}

struct ReportPages::Device {
  QPrinter printer{QPrinter::HighResolution};
  QFont font;
};

ReportPages::ReportPages(const SettingsRecord& settings) : device_(std::make_unique<Device>()) {
  device_->font = ReportFontFrom(QGuiApplication::font(), settings);
}

ReportPages::~ReportPages() = default;

int ReportPages::LinesPerPage() const { return kpr::LinesPerPage(&device_->printer, device_->font); }

bool ReportPages::PrintToPdf(const ReportDocument& doc, const QString& path) const {
  return PrintReportToPdf(doc, device_->font, &device_->printer, path);
}

bool ReportPages::SaveProfitChart(const ProfitPeriods& periods, bool png,
                                  const QString& path) const {
  const std::unique_ptr<QChart> chart = MakeProfitChart(periods, device_->font);
  return SaveChart(*chart, png ? ChartFormat::kPng : ChartFormat::kSvg, path);
}

}  // namespace kpr::kprdata
