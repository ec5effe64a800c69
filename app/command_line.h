// The program's command line: `kpr [DIR]` opens the data directory DIR (the
// directory it starts in when none is given); --help and --version answer
// on the terminal.
#pragma once

#include <QString>
#include <QStringList>

namespace kpr {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  QString directory;  // the data directory to open; empty: the current one
  QString message;    // the help or version text, or what is wrong
};

// Reads the arguments (the program name first, as main receives them).
CommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace kpr
