// The data store's read-only use: the probe of the data directory, what
// the books would need written before they could be used as they stand,
// and the fatal end that says so.
#include <cerrno>

#include "data/change_journal.h"
#include "data/data_store.h"

namespace kpr {

bool DataStore::DirectoryWritable() {
  return !ReadOnlyFailure(engine_.fs()->CheckWritable(directory()));
}

OpenOptions DataStore::TableOptions() const {
  OpenOptions options;
  options.read_only = read_only_;
  return options;
}

Status DataStore::ReadOnlyRefusal() const {
  return Status::IOError(directory() + ": the data directory is read-only; nothing was changed",
                         EROFS);
}

// In the order the start would mend them: the journal's rollback comes
// before anything reads the tables, then RebuildIndexes(true), then the
// tags each open would rebuild.
std::optional<DataStore::RepairNeeded> DataStore::FindRepairNeeded() {
  std::string what;
  const Status journal = PendingRecovery(*this, &what);
  if (!journal.ok()) {
    return RepairNeeded{ChangeJournal::kFileName, "cannot be read (" + journal.message() + ")"};
  }
  if (!what.empty()) return RepairNeeded{ChangeJournal::kFileName, what};

  FileSystem* fs = engine_.fs();
  for (const TableIndexes& ix : Indexes()) {
    for (const char* f : ix.files) {
      if (!fs->Exists(ResolvePath(fs, directory(), f))) {
        return RepairNeeded{f, "is missing and would have to be re-created"};
      }
    }
    if (!GroupListsEveryTag(ix)) {
      return RepairNeeded{BaseName(ResolvePath(fs, directory(), std::string(ix.group) + ".cgp")),
                          "cannot be read or does not list every index of " +
                              std::string(ix.table) + ".dbf, and would have to be re-created"};
    }
  }

  // Opened for reading only, a table leaves out the tags that a writable
  // open would rebuild (out of step with the table, or unreadable).
  OpenOptions inspect;
  inspect.read_only = true;
  for (const TableIndexes& ix : Indexes()) {
    Table* t = nullptr;
    if (!engine_.Open(ix.table, &t, inspect).ok()) {
      // Not a repair: the open routines report it as they do in any
      // directory.
      continue;
    }
    std::optional<RepairNeeded> stale;
    for (const TagDef& def : ix.tags) {
      if (t->FindTag(def.name) == nullptr) {
        stale = RepairNeeded{def.file, "is out of step with " + t->file_name() +
                                           " and would have to be rebuilt"};
        break;
      }
    }
    CloseAll();
    if (stale) return stale;
  }
  return std::nullopt;
}

void DataStore::Terminate(const QString& text, const std::string& message) {
  ui_->Warn(text);
  engine_.Exit(message);
}

}  // namespace kpr
