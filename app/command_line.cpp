/*
 * Turns main's argument list into one action. Help or version wins wherever it appears. Failing
 * that, any other word starting with a dash is an error, at most one plain word is taken as the
 * data directory, and that word must name an existing directory.
 */
#include "app/command_line.h"

#include <QDir>
#include <QFileInfo>

#include "text/program_name.h"

namespace kpr {

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine c;
  // The first entry is the program name, as main receives it, and is never read as an option.
  const QStringList args = arguments.mid(1);
  for (const QString& a : args) {
    if (a == "--help" || a == "-h") {
      c.action = CommandLine::Action::kHelp;
      c.message = QString("Usage: kpr [DIR]\n"
                          "%1: bookkeeping for a small business.\n"
                          "Opens the data files in DIR, or in the current directory when DIR is "
                          "not given.\n\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the version and exit\n")
                      .arg(kProgramName);
      return c;
    }
    if (a == "--version") {
      c.action = CommandLine::Action::kVersion;
      c.message = QString(kProgramName) + "\n";
      return c;
    }
  }
  // This pass runs only when no help or version word was found, so "kpr -x --help" still prints
  // the help.
  for (const QString& a : args) {
    if (a.startsWith('-')) {
      c.action = CommandLine::Action::kError;
      c.message = "kpr: unknown option " + a + "\nTry 'kpr --help'.\n";
      return c;
    }
    if (!c.directory.isEmpty()) {
      c.action = CommandLine::Action::kError;
      c.message = "kpr: only one data directory may be given\nTry 'kpr --help'.\n";
      return c;
    }
    c.directory = a;
  }
  // An empty directory means the current one and is not checked; a relative word is tested against
  // the directory the program starts in, and a word naming a file is refused.
  if (!c.directory.isEmpty() && !QFileInfo(c.directory).isDir()) {
    c.action = CommandLine::Action::kError;
    c.message = "kpr: " + c.directory + " is not a directory\n";
  }
  return c;
}

}  // namespace kpr
