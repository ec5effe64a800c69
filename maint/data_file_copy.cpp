/*
 * Makes the backup half of backup and restore. Each table is copied under a temporary name into
 * the chosen directory, checked against its source, and queued as a Replacement. CommitPart
 * renames one medium's queued files to .bak and removes stale .bak files, either when the medium
 * fills or when the copy ends. A MediumPart holds, per directory, the tables written and the
 * renames still pending. committed keeps the parts already put in place, for stale-file removal
 * and for the final message.
 */
#include "maint/data_file_copy.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>

#include "data/statement_tables.h"
#include "data/table_file_check.h"
#include "data/table_names.h"
#include "maint/file_swap.h"
#include "maint/volumes.h"

namespace kpr {
namespace {

// Indexed only for i below 4, so its last entry is never read.
constexpr int kProgressAfter[] = {30, 40, 50, 90, 100};

bool Listed(const std::vector<std::string>& tables, const std::string& t) {
  return std::find(tables.begin(), tables.end(), t) != tables.end();
}

// Progress after the table at index i of n is copied.
int ProgressAfter(size_t i, size_t n) {
  // With five tables, i = 0..3 give 30, 40, 50 and 90, and i = 4 gives 100; with eight tables, i =
  // 4..6 give 95 and i = 7 gives 100.
  if (i + 1 == n) return 100;
  return i < 4 ? kProgressAfter[i] : 95;
}

// Out of space or over quota: the user is asked for another medium.
bool MediumFull(const Status& s) { return s.sys_error() == ENOSPC || s.sys_error() == EDQUOT; }
// Read-only or denied: the user is asked to lift the protection, and the same table is tried
// again.
bool WriteProtected(const Status& s) {
  return s.sys_error() == EROFS || s.sys_error() == EACCES || s.sys_error() == EPERM;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The tables written to one directory (one medium) so far.
struct MediumPart {
  std::string dir;
  std::vector<std::string> tables;
  std::vector<Replacement> files;
};

// Puts a medium's finished .bak files in place. When the backup goes on to
// another medium, older .bak files of the other tables leave this one, so
// a restore asks for the medium that holds each table instead of taking a
// stale copy.
Status CommitPart(FileSystem* fs, MediumPart* part, bool whole_backup,
                  const std::vector<MediumPart>& committed) {
  // Parts committed earlier to the same directory count as written there. Choosing the same
  // directory again after Disk Full therefore does not delete the .bak files just committed.
  std::vector<std::string> here_now = part->tables;
  for (const MediumPart& p : committed) {
    if (p.dir == part->dir) here_now.insert(here_now.end(), p.tables.begin(), p.tables.end());
  }
  KPR_RETURN_IF_ERROR(RemoveStaleBackups(fs, part->dir, StatementTableNames(), here_now));
  KPR_RETURN_IF_ERROR(ReplaceFiles(fs, part->files));
  part->files.clear();
  // When nothing went to another medium, this part holds every copied table, so there is nothing
  // stale to clear.
  if (whole_backup) return Status::OK();
  return RemoveStaleBackups(fs, part->dir, CopiedTables(), here_now);
}

QString SavedList(const std::vector<MediumPart>& parts) {
  QString out;
  for (const MediumPart& p : parts) {
    if (p.tables.empty()) continue;
    QStringList names;
    for (const auto& t : p.tables) names << Q(t) + ".bak";
    out += "\nSaved in " + Q(p.dir) + ": " + names.join(", ") + ".";
  }
  // The wording tells the user that a failure before any commit left the old .bak files untouched.
  return out.isEmpty() ? "\nNo table was saved; backup files already there were left as they were."
                       : out + "\nThis backup is not complete.";
}

}  // namespace

const std::vector<const char*>& CopiedTables() {
  static const std::vector<const char*> tables = {kExpenseAccountTable, kIncomeAccountTable,
                                                  kFolderTable, kExpenseTable, kIncomeTable};
  return tables;
}

const std::vector<const char*>& StatementTableNames() {
  static const std::vector<const char*> tables = {kImportRuleTable, kImportedIdTable,
                                                  kBankProfileTable};
  return tables;
}

std::vector<std::string> BackedUpTables(FileSystem* fs, const std::string& data) {
  std::vector<std::string> out(CopiedTables().begin(), CopiedTables().end());
  for (const char* t : StatementTableNames()) {
    // A statement table joins the list only when its .dbf exists in the data directory.
    if (fs->Exists(ResolvePath(fs, data, std::string(t) + ".dbf"))) out.push_back(t);
  }
  return out;
}

Status RemoveStaleBackups(FileSystem* fs, const std::string& dir,
                          const std::vector<const char*>& tables,
                          const std::vector<std::string>& written) {
  for (const char* t : tables) {
    if (Listed(written, t)) continue;
    const std::string stale = ResolvePath(fs, dir, std::string(t) + ".bak");
    if (fs->Exists(stale)) KPR_RETURN_IF_ERROR(fs->Remove(stale));
  }
  return Status::OK();
}

std::string FindBackupFile(FileSystem* fs, const std::string& dir, const std::string& table) {
  const std::string plain = ResolvePath(fs, dir, table + ".bak");
  if (fs->Exists(plain)) return plain;
  std::string base = dir;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string joined = ResolvePath(fs, DirName(base), BaseName(base) + table + ".bak");
  return fs->Exists(joined) ? joined : "";
}

bool BackupDataFiles(DataStore& store, const QString& dir, const MediaHooks& hooks) {
  UiServices& ui = store.ui();
  FileSystem* fs = store.fs();
  ui.ShowProgress(true, "Copying Data Files");
  ui.SetProgress(10);
  std::vector<MediumPart> committed;
  MediumPart part{dir.toStdString(), {}, {}};
  // A backup that a crash cut short there is finished (or cleared) first,
  // so no file of it is left under a side name.
  Status failure = FinishReplace(fs, part.dir);
  const std::vector<std::string> tables = BackedUpTables(fs, store.directory());
  // i advances only after a table is copied and checked, so a write-protected medium or a newly
  // chosen medium retries the same table.
  for (size_t i = 0; i < tables.size() && failure.ok();) {
    const std::string t = tables[i];
    const std::string src = ResolvePath(fs, store.directory(), t + ".dbf");
    // A table missing from the data directory ends the backup at once.
    if (!fs->Exists(src)) {
      failure = Status::NotFound("Unable to find " + src);
      break;
    }
    const std::string temp = JoinPath(part.dir, t + kBackupTempSuffix);
    Status s = CopyWholeFile(fs, src, temp);
    if (s.ok()) {
      s = CheckTableCopy(fs, temp, src);
      if (!s.ok()) {
        (void)fs->Remove(temp);  // best effort: the failure to tell is s
        failure = s;
        break;
      }
      part.tables.push_back(t);
      // The rename to .bak is only queued here; CommitPart does it for the whole medium.
      part.files.push_back({temp, ResolvePath(fs, part.dir, t + ".bak")});
      ui.SetProgress(ProgressAfter(i, tables.size()));
      ++i;
      continue;
    }
    if (MediumFull(s)) {
      if (!ui.AskOkCancel("Disk Full. Insert another removable medium.\n" + Q(t) + ".bak") ||
          !hooks.choose_directory) {
        failure = s;
        break;
      }
      // The finished tables are put in place before the medium is taken out.
      failure = CommitPart(fs, &part, false, committed);
      if (!failure.ok()) break;
      // The part is recorded before part is replaced, so later stale-file removal and the messages
      // still see its tables.
      committed.push_back(part);
      const QString next = hooks.choose_directory(Q(part.dir));
      // Cancelling the chooser fails with the disk-full status, and the tables already committed
      // stay on the earlier medium.
      if (next.isEmpty()) {
        failure = s;
        break;
      }
      part = MediumPart{next.toStdString(), {}, {}};
    } else if (WriteProtected(s)) {
      // OK retries the same table on the same medium.
      if (!ui.AskOkCancel("Disk is Write Protected")) failure = s;
    } else {
      failure = s;
    }
  }
  // This last part counts as the whole backup only when no earlier medium was used.
  if (failure.ok()) failure = CommitPart(fs, &part, committed.empty(), committed);
  if (failure.ok()) {
    ui.ShowProgress(false, "");
    committed.push_back(part);
    QString where;
    for (const MediumPart& p : committed) {
      if (p.tables.empty()) continue;
      QStringList names;
      for (const auto& t : p.tables) names << Q(t) + ".bak";
      where += "\n" + names.join(", ") + " written to " + Q(p.dir) + ".";
    }
    ui.Inform("Backup complete." + where);
    return true;
  }
  // Only this part's uncommitted temporary copies are removed; .bak files committed on earlier
  // media stay and are listed by SavedList.
  for (const Replacement& r : part.files) (void)fs->Remove(r.fresh);  // best effort: copies only
  ui.Inform("Backup Failed . . Check that disk is not write protected\n" + Q(failure.message()) +
            SavedList(committed));
  ui.ShowProgress(false, "");
  return false;
}

}  // namespace kpr
