// kprdata: the installer's and tester's tool for KPR data directories.
// Here main() and the dispatch: which commands write, the read-only and
// lock checks made before any of them, and the exit status of each kind of
// error. The commands, and what they share, are in the other kprdata_*.cpp
// files.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "engine/engine.h"
#include "maint/file_swap.h"
#include "tools/console_ui.h"
#include "tools/kprdata_bulk_commands.h"
#include "tools/kprdata_command_line.h"
#include "tools/kprdata_drawing.h"
#include "tools/kprdata_maintenance_commands.h"
#include "tools/kprdata_report_command.h"
#include "tools/kprdata_table_commands.h"

namespace kpr::kprdata {
namespace {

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
    "       kprdata undo DIR [--yes]\n"
    "       kprdata backup DIR DEST | restore DIR SRC | upgrade DIR OLDDIR\n"
    "       kprdata report DIR chart-of-accounts --chart income|expense\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "       kprdata report DIR income-summary|expense-summary|income-detail|expense-detail|\n"
    "                          general-ledger|weekly-profit|monthly-profit\n"
    "                          [--from YYYY-MM-DD] [--through YYYY-MM-DD]\n"
    "                          [--folders all|N[,N...]] [--account N (details)]\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "                          (weekly-profit|monthly-profit also --format png|svg --out FILE:\n"
    "                          the chart)\n";

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2 && !args.empty() && args[0] == "report") throw ReportError("report needs DIR");
  if (args.size() < 2) throw UsageError("missing command or directory");
  const std::string& cmd = args[0];
  const std::string& dir = args[1];
  ConsoleUi ui;
  const bool repair = cmd == "check" && args.size() == 3 && args[2] == "--repair";
  const bool writes = cmd == "create" || cmd == "sample" || cmd == "generate" ||
                      cmd == "reindex" || cmd == "pack" || cmd == "recount" ||
                      cmd == "rate-change" || cmd == "import-payments" || cmd == "archive" ||
                      cmd == "dearchive" || cmd == "undo" || cmd == "restore" ||
                      cmd == "upgrade" || repair;
  // A report and a backup re-create missing indexes first where they may;
  // in a directory that cannot be written they only read.
  const bool may_write = writes || cmd == "report" || cmd == "backup";
  FileSystem* fs = FileSystem::Default();
  Status writable;
  if (may_write && fs->Exists(dir)) writable = fs->CheckWritable(dir);
  const bool read_only = ReadOnlyFailure(writable);
  if (read_only && writes) {
    throw Failure(dir + ": the data directory is read-only (" +
                  std::strerror(writable.sys_error()) + "); " + cmd +
                  " would change it, so nothing was done");
  }
  // Every command that writes holds the lock for its run.
  std::unique_ptr<FileLock> lock;
  if (cmd == "create" || cmd == "sample" || cmd == "generate") {
    Check(fs->CreateDir(dir));
    lock = LockDataDirectory(dir);
  } else if (may_write && !read_only && fs->Exists(dir)) {
    lock = LockDataDirectory(dir);
  }
  if (cmd == "create") return CreateCommand(args, &ui);
  if (cmd == "sample") return SampleCommand(args);
  if (cmd == "generate") return GenerateCommand(args);

  // A restore or upgrade that a crash cut short is finished first, as the
  // program does when it starts.
  if (lock != nullptr && cmd != "report" && cmd != "backup") {
    bool finished = false;
    const Status replaced = FinishReplace(fs, dir, &finished);
    if (repair && replaced.IsCorruption()) {
      // A list that cannot be trusted keeps no one out for good: it is set
      // aside and the side files are named.
      std::string what;
      Check(SetAsideReplaceList(fs, dir, replaced, &what));
      std::printf("%s\n", what.c_str());
    } else {
      Check(replaced);
    }
    if (finished) std::printf("%s: a restore or upgrade that did not finish was completed\n", dir.c_str());
  }
  DataStore store(dir, &ui);
  store.SetExitHandler([](const std::string& message) { throw Failure(message); });
  store.set_read_only(read_only);
  if (cmd == "dump") return DumpCommand(store, args);
  if (cmd == "check") return CheckCommand(store, args);
  if (cmd == "reindex") return ReindexCommand(store);
  if (cmd == "pack") return PackCommand(store);
  if (cmd == "recount") return RecountCommand(store, args);
  if (cmd == "rate-change") return RateChangeCommand(store, args);
  if (cmd == "import-payments") return ImportPaymentsCommand(store, args);
  if (cmd == "archive" || cmd == "dearchive") return ArchiveCommand(store, args, cmd == "archive");
  if (cmd == "undo") return UndoCommand(store, args);
  if (cmd == "backup" || cmd == "restore" || cmd == "upgrade") return MaintenanceCommand(store, args);
  if (cmd == "report") return ReportCommand(store, args);
  throw UsageError("unknown command '" + cmd + "'");
}

}  // namespace
}  // namespace kpr::kprdata

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::printf("kprdata: makes, checks, mends, changes and reports on TARN Ledgerline data "
                "directories\n%s", kpr::kprdata::kUsage);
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
