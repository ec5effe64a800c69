// kpr: TARN Ledgerline, started in its data directory (or given it).
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/command_line.h"
#include "app/dialog_ui_services.h"
#include "app/kpr_application.h"
#include "app/main_window.h"
#include "data/data_store.h"

int main(int argc, char** argv) {
  Q_INIT_RESOURCE(resources);
  // Read before the application object exists: --help and --version answer
  // on a terminal without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const kpr::CommandLine command = kpr::ParseCommandLine(arguments);
  switch (command.action) {
    case kpr::CommandLine::Action::kHelp:
    case kpr::CommandLine::Action::kVersion:
      std::fputs(command.message.toLocal8Bit().constData(), stdout);
      return EXIT_SUCCESS;
    case kpr::CommandLine::Action::kError:
      std::fputs(command.message.toLocal8Bit().constData(), stderr);
      return 2;
    case kpr::CommandLine::Action::kRun:
      break;
  }
  kpr::KprApplication app(argc, argv);
  // The data directory is the directory the program works in: the one it
  // was given, else the one it starts in.
  if (!command.directory.isEmpty() && !QDir::setCurrent(command.directory)) {
    std::fprintf(stderr, "kpr: cannot enter %s\n", command.directory.toLocal8Bit().constData());
    return 2;
  }
  kpr::DialogUiServices ui;
  app.set_ui(&ui);
  kpr::DataStore store(QDir::currentPath().toStdString(), &ui);
  store.SetExitHandler([](const std::string& message) {
    std::cerr << "kpr: " << message << "\n";
    std::exit(EXIT_FAILURE);
  });
  kpr::MainWindow window(store);
  ui.set_parent(&window);
  ui.set_progress(window.progress_box());
  if (!window.StartUp()) return EXIT_FAILURE;
  window.show();
  return app.exec();
}
