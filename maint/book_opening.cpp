#include "maint/book_opening.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "data/change_journal.h"
#include "maint/file_swap.h"

namespace kpr {
namespace {

Status Failed(OpenedBooks* opened, BookStep step, Status s) {
  opened->failed = step;
  return s;
}

Status TablesMissing(const std::string& dir) {
  return Status::NotFound(dir + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, FOLDER.dbf, "
                                "INC5.dbf, ACCI.dbf) are not all there");
}

// Read-only: the first thing the books would need written before use.
std::optional<DataStore::RepairNeeded> FindUnmended(DataStore& store) {
  if (store.fs()->Exists(JoinPath(store.directory(), kReplaceListName))) {
    return DataStore::RepairNeeded{kReplaceListName,
                                   "holds a restore or upgrade that did not finish, which must "
                                   "be completed"};
  }
  if (!store.DataFilesPresent()) return std::nullopt;  // said as missing tables
  return store.FindRepairNeeded();
}

}  // namespace

Status OpenBooks(DataStore& store, const BookOpening& how, OpenedBooks* opened) {
  *opened = OpenedBooks();
  FileSystem* fs = store.fs();
  const std::string& dir = store.directory();
  if (!fs->Exists(dir.empty() ? "." : dir)) {
    return how.need_tables ? Failed(opened, BookStep::kTables, TablesMissing(dir)) : Status::OK();
  }

  // 1. The probe writes a file of its own name only, never the books.
  if (how.use == BookUse::kInspect) {
    opened->read_only = true;
    store.set_read_only(true);
  } else {
    const Status writable = fs->CheckWritable(dir);
    opened->read_only = ReadOnlyFailure(writable);
    store.set_read_only(opened->read_only);
    if (opened->read_only && how.use == BookUse::kWrite) {
      return Failed(opened, BookStep::kReadOnly,
                    Status::IOError(dir + ": the data directory is read-only (" +
                                        std::strerror(writable.sys_error()) + "); " +
                                        how.command + " would change it, so nothing was done",
                                    writable.sys_error()));
    }
  }

  // 2. Held by the store from here on.
  const bool lock = how.use != BookUse::kInspect && (!opened->read_only || how.lock_read_only);
  if (lock && !store.LockDataDirectory()) {
    return Failed(opened, BookStep::kLock,
                  Status::Busy(dir + ": the data directory is in use by another program"));
  }

  // Read-only or inspecting: what would need writing is only found.
  if (opened->read_only) {
    if (how.refuse_unmended_read_only && how.use != BookUse::kInspect) {
      opened->repair_needed = FindUnmended(store);
      if (opened->repair_needed) {
        return Failed(opened, BookStep::kRepairNeeded,
                      Status::IOError(dir + ": the data directory is read-only and " +
                                          opened->repair_needed->file + " " +
                                          opened->repair_needed->reason,
                                      EROFS));
      }
    }
    if (how.need_tables && !store.DataFilesPresent()) {
      return Failed(opened, BookStep::kTables, TablesMissing(dir));
    }
    return Status::OK();
  }

  // 3. A table may lie under its side name until then.
  if (how.mend != BookOpening::Mend::kNothing) {
    bool finished = false;
    Status s = FinishReplace(fs, dir, &finished);
    if (s.IsCorruption() && how.set_aside_damaged_list) {
      s = SetAsideReplaceList(fs, dir, s, &opened->replaced);
    } else if (s.ok() && finished) {
      opened->replaced = dir + ": a restore or upgrade that did not finish was completed";
    }
    if (!s.ok()) return Failed(opened, BookStep::kReplacement, s);
  }

  // 4. Only now: a replacement may have put a table back in place.
  if (how.need_tables && !store.DataFilesPresent()) {
    return Failed(opened, BookStep::kTables, TablesMissing(dir));
  }
  if (how.mend != BookOpening::Mend::kEverything) return Status::OK();

  // 5. Its before-images are of the tables now in place.
  const Status rollback = RecoverUnfinishedChange(store, &opened->rolled_back);
  if (!rollback.ok()) return Failed(opened, BookStep::kRollback, rollback);

  // 6. From the tables as they finally stand.
  const size_t before = store.notes().size();
  store.RebuildIndexes(true);
  opened->reindexed.assign(store.notes().begin() + static_cast<std::ptrdiff_t>(before),
                           store.notes().end());
  return Status::OK();
}

}  // namespace kpr
