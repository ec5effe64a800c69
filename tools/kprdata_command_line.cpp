#include "tools/kprdata_command_line.h"

#include <cstdio>
#include <cstdlib>

#include "data/change_journal.h"
#include "data/data_store.h"

namespace kpr::kprdata {

void Check(const Status& s) {
  if (!s.ok()) throw Failure(s.message());
}

std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      throw UsageError("unexpected argument '" + args[i] + "'");
    }
    out[args[i].substr(2)] = args[i + 1];
  }
  return out;
}

uint64_t Number(const std::map<std::string, std::string>& o, const char* name, uint64_t dflt) {
  auto it = o.find(name);
  if (it == o.end()) return dflt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
  if (it->second.empty() || *end != '\0') {
    throw UsageError("--" + std::string(name) + " needs a whole number, not '" + it->second + "'");
  }
  return v;
}

void NeedTables(DataStore& store) {
  if (!store.DataFilesPresent()) {
    throw Failure(store.directory() + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, FOLDER.dbf, "
                  "INC5.dbf, ACCI.dbf) are not all there");
  }
}

// Every command that writes holds the data directory's lock, as the program
// does for its whole run: never two writers in one directory.
std::unique_ptr<FileLock> LockDataDirectory(const std::string& dir) {
  std::unique_ptr<FileLock> lock;
  Status s = FileSystem::Default()->LockDirectory(dir, &lock);
  if (s.IsBusy()) throw Failure(s.message() + " (TARN Ledgerline or kprdata); nothing was changed");
  Check(s);
  return lock;
}

// What reads a data directory that cannot be written: nothing may be
// mended first, so books that would need it are refused, naming the file.
// Elsewhere missing indexes are re-created, as the program's start does.
void PrepareToRead(DataStore& store) {
  if (!store.read_only()) {
    store.RebuildIndexes(true);
    return;
  }
  if (const auto repair = store.FindRepairNeeded()) {
    throw Failure(store.directory() + ": the data directory is read-only and " + repair->file +
                  " " + repair->reason + "; copy the data directory to a place that can be "
                  "written (or run kprdata check --repair there)");
  }
}

// As the program's start does: missing indexes re-created, a change that
// did not finish rolled back.
void PrepareForChange(DataStore& store) {
  NeedTables(store);
  store.RebuildIndexes(true);
  std::string what;
  Check(RecoverUnfinishedChange(store, &what));
  if (!what.empty()) std::printf("%s\n", what.c_str());
}

}  // namespace kpr::kprdata
