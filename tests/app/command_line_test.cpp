// kpr's command line: a data directory, --help and --version, and clear
// errors for anything else.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, DirectoryHelpVersionAndErrors) {
  testing::TempDir dir;
  const QString d = QString::fromStdString(dir.path());
  const QString file = QString::fromStdString(dir.File("note.txt"));
  // The file exists so that a path to something other than a directory also gives "is not a
  // directory", as the missing path does.
  testing::WriteFileBytes(dir.File("note.txt"), "x");
  // Each case gives the arguments, the expected action, the directory expected for a run and a
  // piece of text the message must contain; an empty piece matches any message.
  const struct {
    QStringList args;
    Action action;
    QString directory;
    const char* says;
  } cases[] = {
      {{"kpr"}, Action::kRun, "", ""},
      {{"kpr", d}, Action::kRun, d, ""},
      {{"kpr", "--help"}, Action::kHelp, "", "Usage: kpr [DIR]"},
      {{"kpr", d, "-h"}, Action::kHelp, "", "Usage: kpr [DIR]"},
      {{"kpr", "--version"}, Action::kVersion, "", "TARN Ledgerline 1.06"},
      {{"kpr", "--colour"}, Action::kError, "", "unknown option --colour"},
      {{"kpr", d, d}, Action::kError, "", "only one data directory"},
      {{"kpr", file}, Action::kError, "", "is not a directory"},
      {{"kpr", d + "/missing"}, Action::kError, "", "is not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.action, c.action);
    // Only a run has its directory compared; for help, version and errors the table's empty
    // directory is not checked.
    if (c.action == Action::kRun) {
      EXPECT_EQ(got.directory, c.directory);
    }
    EXPECT_TRUE(got.message.contains(c.says)) << got.message.toStdString();
  }
}

}  // namespace
}  // namespace kpr
