// What every widget or report step of the benchmarks sets up outside its
// timing, in its own process: the application object on the offscreen
// platform and a data store whose fatal end becomes an exception.
#pragma once

#include <QApplication>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "data/data_store.h"
#include "tools/console_ui.h"

namespace kpr::bench {

// Answers every question No, silently; a warning or an error box means the
// step went wrong.
class QuietUi final : public ConsoleUi {
 public:
  bool Message(Kind kind, Buttons, const QString& text) override {
    if (kind != Kind::kInformation) throw std::runtime_error(text.toStdString());
    return false;
  }
};

// The offscreen platform's notes (no window manager, no runtime directory)
// say nothing about the step; only critical messages are shown.
inline void CriticalOnly(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

struct StepSession {
  explicit StepSession(const std::string& dir) : store(dir, &ui) {
    store.SetExitHandler([](const std::string& m) { throw std::runtime_error(m); });
  }
  int argc = 1;
  char name[10] = "kpr_bench";
  char* argv[2] = {name, nullptr};
  // Installed before the application object, whose start already speaks.
  QtMessageHandler previous = qInstallMessageHandler(CriticalOnly);
  QApplication app{argc, argv};
  QuietUi ui;
  DataStore store;
};

}  // namespace kpr::bench
