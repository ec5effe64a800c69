// kprdata's side of tools/kprdata_drawing.h: a run that draws, or a report
// that an installed printer would measure, is handed to kprdata_draw; every
// other run gets a QCoreApplication.
#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "reports/report_layout.h"
#include "tools/kprdata_command_line.h"
#include "tools/kprdata_drawing.h"

namespace kpr::kprdata {
namespace {

// Whether CUPS lists any printer, as Qt's print support asks it when a
// printer object is made: only then can a report's pages differ from
// kUnmeasuredPageLines. Without libcups Qt lists none either. Loaded at run
// time so that building kprdata needs no CUPS headers.
bool PrinterInstalled() {
  void* cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (cups == nullptr) return false;
  using GetDests = int (*)(void** dests);
  using FreeDests = void (*)(int count, void* dests);
  const auto get = reinterpret_cast<GetDests>(dlsym(cups, "cupsGetDests"));
  const auto free_dests = reinterpret_cast<FreeDests>(dlsym(cups, "cupsFreeDests"));
  int count = 0;
  if (get != nullptr && free_dests != nullptr) {
    void* dests = nullptr;
    count = get(&dests);
    free_dests(count, dests);
  }
  // Left loaded: libcups may keep state behind for the process's end.
  return count > 0;
}

// report ... --format pdf|png|svg, or any report while a printer is
// installed. Arguments the report command refuses draw nothing: kprdata
// refuses them itself, in the same words.
bool Draws(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "report") return false;
  std::map<std::string, std::string> options;
  try {
    options = Options(args, 3);
  } catch (const UsageError&) {
    return false;
  }
  const auto format = options.find("format");
  if (format != options.end() &&
      (format->second == "pdf" || format->second == "png" || format->second == "svg")) {
    return true;
  }
  return PrinterInstalled();
}

// kprdata_draw: beside kprdata in the build tree, or where cmake --install
// puts it (KPRDATA_DRAW_DIR, relative to kprdata's directory).
std::filesystem::path DrawingProgram() {
  std::error_code error;
  const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  const std::filesystem::path beside = dir / "kprdata_draw";
  if (access(beside.c_str(), X_OK) == 0) return beside;
  const std::filesystem::path installed = dir / KPRDATA_DRAW_DIR / "kprdata_draw";
  return access(installed.c_str(), X_OK) == 0 ? installed.lexically_normal() : beside;
}

}  // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv,
                                                  const std::vector<std::string>& args) {
  if (Draws(args)) {
    const std::filesystem::path program = DrawingProgram();
    execv(program.c_str(), argv);
    std::fprintf(stderr, "kprdata: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return nullptr;
  }
  // Locale and text codecs as the program has them.
  return std::make_unique<QCoreApplication>(argc, argv);
}

// kprdata draws nothing: the runs that would are kprdata_draw's (Draws).
struct ReportPages::Device {};

ReportPages::ReportPages(const SettingsRecord&) {}

ReportPages::~ReportPages() = default;

// No printer is installed, or kprdata_draw would run the report.
int ReportPages::LinesPerPage() const { return kUnmeasuredPageLines; }

bool ReportPages::PrintToPdf(const ReportDocument&, const QString&) const {
  throw std::logic_error("a PDF is drawn by kprdata_draw");
}

bool ReportPages::SaveProfitChart(const ProfitPeriods&, bool, const QString&) const {
  throw std::logic_error("the profit chart is drawn by kprdata_draw");
}

}  // namespace kpr::kprdata
