// kprdata: the installer's and tester's tool for KPR data directories.
// Here main() and the dispatch: how each command opens the books (which
// write, which only look), and the exit status of each kind of error. The
// commands, and what they share, are in the other kprdata_*.cpp files.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "maint/book_opening.h"
#include "text/program_name.h"
#include "tools/console_ui.h"
#include "tools/kprdata_bulk_commands.h"
#include "tools/kprdata_command_line.h"
#include "tools/kprdata_drawing.h"
#include "tools/kprdata_find_command.h"
#include "tools/kprdata_maintenance_commands.h"
#include "tools/kprdata_export_command.h"
#include "tools/kprdata_report_command.h"
#include "tools/kprdata_statement_commands.h"
#include "tools/kprdata_table_commands.h"

namespace kpr::kprdata {
namespace {

// Printed for --help, and after the message of a UsageError or ReportError.
const char kUsage[] =
    "usage: kprdata create DIR\n"
    "       kprdata sample DIR\n"
    "       kprdata generate DIR (N | --incomes N --expenses N) [--accounts N] [--folders N]\n"
    "                            [--years N] [--deleted FRACTION] [--seed N] [--payments N]\n"
    "       kprdata dump DIR TABLE [--tag NAME]\n"
    "       kprdata check DIR [--repair]\n"
    "       kprdata reindex DIR\n"
    "       kprdata pack DIR\n"
    "       kprdata recount DIR TABLE\n"
    "       kprdata rate-change DIR --account N --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "                           --old RATE --new RATE\n"
    "       kprdata import-payments DIR PMTFILE --account N --folder N\n"
    "                               --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "       kprdata archive|dearchive DIR --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "       kprdata import-statement DIR FILE [--format csv|ofx|qfx|qif] [--folder N]\n"
    "                               [--profile NAME] [--columns date=N,payee=N,amount=N,...]\n"
    "                               [--date-order dmy|mdy|ymd] [--decimal comma|point]\n"
    "                               [--delimiter C] [--encoding utf-8|latin-1|cp1252]\n"
    "                               [--skip-lines N] [--no-header] [--save-profile NAME]\n"
    "                               [--default-account N] [--default-expense-account N]\n"
    "                               [--dry-run]\n"
    "       kprdata rules DIR list | remove RECORD | add (--contains|--starts-with|--pattern) TEXT\n"
    "                     --kind income|expense --account N [--folder N] [--min AMOUNT]\n"
    "                     [--max AMOUNT] [--payee TEXT] [--name TEXT]\n"
    "       kprdata undo DIR [--yes]\n"
    "       kprdata backup DIR DEST | restore DIR SRC | upgrade DIR OLDDIR\n"
    "       kprdata find DIR [--text TEXT] [--amount AMOUNT | --min AMOUNT --max AMOUNT]\n"
    "                        [--from YYYY-MM-DD] [--through YYYY-MM-DD] [--account N]\n"
    "                        [--folder N] [--check N] [--kind income|expense|both] [--archived]\n"
    "       kprdata report DIR chart-of-accounts --chart income|expense\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "       kprdata report DIR income-summary|expense-summary|income-detail|expense-detail|\n"
    "                          general-ledger|weekly-profit|monthly-profit\n"
    "                          [--from YYYY-MM-DD] [--through YYYY-MM-DD]\n"
    "                          [--folders all|N[,N...]] [--account N (details)]\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "                          (weekly-profit|monthly-profit also --format png|svg --out FILE:\n"
    "                          the chart)\n"
    "       kprdata export DIR --format csv|hledger|ledger|beancount [--from YYYY-MM-DD]\n"
    "                          [--through YYYY-MM-DD] [--folders all|N[,N...]]\n"
    "                          [--commodity CODE (beancount; USD)] [--out FILE]\n"
    "       kprdata --help | --version\n";

// How each command opens the books (maint/book_opening.h); an unknown
// command is refused before anything is opened.
BookOpening OpeningFor(const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  // Repair only when the line is exactly check DIR --repair. check DIR --repair x has four
  // arguments, so it is opened for inspection like a plain check.
  const bool repair = cmd == "check" && args.size() == 3 && args[2] == "--repair";
  BookOpening how;
  how.command = cmd;
  // A dry run only looks, unless it saves a profile.
  const bool dry_run = cmd == "import-statement" &&
                       std::find(args.begin(), args.end(), "--dry-run") != args.end() &&
                       std::find(args.begin(), args.end(), "--save-profile") == args.end();
  // Only rules list inspects. rules add and rules remove fall through to the writers.
  const bool listing = cmd == "rules" && args.size() >= 3 && args[2] == "list";
  // The inspecting commands return here with the default mending, before the check for an unknown
  // command.
  if (cmd == "dump" || (cmd == "check" && !repair) || dry_run || listing) {
    how.use = BookUse::kInspect;
    return how;
  }
  // A backup reads, mending first what it may.
  if (cmd == "backup") return how;
  // check, import-statement and rules reach this list only in their writing forms. report, export
  // and find never reach OpeningFor, because Run dispatches them first.
  static const char* const kWriters[] = {
      "create", "sample",  "generate", "check",     "reindex", "pack",    "recount",
      "rate-change", "import-payments", "archive", "dearchive", "undo", "restore", "upgrade",
      "import-statement", "rules"};
  // Any other command, --help among others when it is not the only argument, is refused before
  // anything is opened.
  if (std::find(std::begin(kWriters), std::end(kWriters), cmd) == std::end(kWriters)) {
    throw UsageError("unknown command '" + cmd + "'");
  }
  how.use = BookUse::kWrite;
  // These commands make the books, so there is nothing to mend and no tables are needed. Run also
  // creates the directory for them when it is missing.
  if (cmd == "create" || cmd == "sample" || cmd == "generate") {
    how.mend = BookOpening::Mend::kNothing;
    how.need_tables = false;
  }
  if (cmd == "recount") {
    how.mend = BookOpening::Mend::kReplacement;
    how.need_tables = false;
  }
  // Only check --repair sets this, and only then does Run print the notes in opened.reindexed.
  how.set_aside_damaged_list = repair;
  return how;
}

int Run(const std::vector<std::string>& args) {
  // A bare report or find gets its command's own exception, so it exits with 2 like that command's
  // other bad requests: report also prints the usage, find does not. Any other short line is a
  // UsageError with status 1.
  if (args.size() < 2 && !args.empty() && args[0] == "report") throw ReportError("report needs DIR");
  if (args.size() < 2 && !args.empty() && args[0] == "find") throw BadInput("find needs DIR");
  if (args.size() < 2) throw UsageError("missing command or directory");
  const std::string& cmd = args[0];
  const std::string& dir = args[1];
  ConsoleUi ui;
  DataStore store(dir, &ui);
  // An exit the store asks for becomes a Failure, which main prints and turns into status 1.
  store.SetExitHandler([](const std::string& message) { throw Failure(message); });
  // A report, an export and a search check their options before they open
  // the books.
  if (cmd == "report") return ReportCommand(store, args);
  if (cmd == "export") return ExportCommand(store, args);
  // These three open the books themselves, with messages on stderr. Every other command is opened
  // below, with messages on stdout.
  if (cmd == "find") return FindCommand(store, args);

  // OpeningFor throws UsageError for an unknown command before the directory is touched.
  const BookOpening how = OpeningFor(args);
  FileSystem* fs = FileSystem::Default();
  // Only create, sample and generate have Mend::kNothing, so only they make a directory that does
  // not exist yet.
  if (how.mend == BookOpening::Mend::kNothing && !fs->Exists(dir)) Check(fs->CreateDir(dir));
  const OpenedBooks opened = OpenTheBooks(store, how, stdout);
  if (how.set_aside_damaged_list) {
    for (const std::string& note : opened.reindexed) std::printf("%s\n", note.c_str());
  }
  if (cmd == "create") return CreateCommand(args, &ui);
  if (cmd == "sample") return SampleCommand(args);
  if (cmd == "generate") return GenerateCommand(args);
  if (cmd == "dump") return DumpCommand(store, args);
  if (cmd == "check") return CheckCommand(store, args);
  if (cmd == "reindex") return ReindexCommand(store);
  if (cmd == "pack") return PackCommand(store);
  if (cmd == "recount") return RecountCommand(store, args);
  if (cmd == "rate-change") return RateChangeCommand(store, args);
  if (cmd == "import-payments") return ImportPaymentsCommand(store, args);
  if (cmd == "archive" || cmd == "dearchive") return ArchiveCommand(store, args, cmd == "archive");
  if (cmd == "undo") return UndoCommand(store, args);
  if (cmd == "import-statement") return ImportStatementCommand(store, args);
  if (cmd == "rules") return RulesCommand(store, args);
  // backup, restore and upgrade are the only accepted commands not dispatched above.
  return MaintenanceCommand(store, args);
}

}  // namespace
}  // namespace kpr::kprdata

int main(int argc, char** argv) {
  // args leaves out the program's own name, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help and version are answered only as the sole argument, with no Qt application and no books.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::printf("kprdata: makes, checks, mends, changes and reports on TARN Ledgerline data "
                "directories\n%s", kpr::kprdata::kUsage);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("kprdata (%s)\n", kpr::kProgramName);
    return 0;
  }
  // A report that draws is kprdata_draw's from here on (tools/kprdata_drawing.h).
  const std::unique_ptr<QCoreApplication> app = kpr::kprdata::MakeApplication(argc, argv, args);
  if (app == nullptr) return 1;
  try {
    return kpr::kprdata::Run(args);
  } catch (const kpr::kprdata::NoData&) {
    std::fprintf(stderr, "Report contains no data.\n");
    return 1;
  } catch (const kpr::kprdata::ReportError& e) {
    std::fprintf(stderr, "kprdata: %s\n%s", e.what(), kpr::kprdata::kUsage);
    return 2;
  } catch (const kpr::kprdata::BadInput& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 2;
  } catch (const kpr::kprdata::UsageError& e) {
    std::fprintf(stderr, "kprdata: %s\n%s", e.what(), kpr::kprdata::kUsage);
    return 1;
  } catch (const kpr::kprdata::Failure& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 1;
  }
}
