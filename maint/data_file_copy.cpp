#include "maint/data_file_copy.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "data/change_journal.h"
#include "data/installed_tables.h"
#include "data/table_file_check.h"
#include "data/table_names.h"
#include "engine/dbf_table.h"
#include "text/locale_formats.h"
#include "maint/file_swap.h"
#include "maint/volumes.h"

namespace kpr {
namespace {

constexpr int kProgressAfter[] = {30, 40, 50, 90, 100};
const char* const kBackupTemp = ".bak.kprnew";
const char* const kRestoreTemp = ".dbf.kprrestore";

bool MediumFull(const Status& s) { return s.sys_error() == ENOSPC || s.sys_error() == EDQUOT; }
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
  KPR_RETURN_IF_ERROR(ReplaceFiles(fs, part->files));
  part->files.clear();
  if (whole_backup) return Status::OK();
  for (const char* t : CopiedTables()) {
    bool here = std::find(part->tables.begin(), part->tables.end(), t) != part->tables.end();
    for (const MediumPart& p : committed) {
      if (p.dir == part->dir && std::find(p.tables.begin(), p.tables.end(), t) != p.tables.end()) {
        here = true;
      }
    }
    const std::string stale = ResolvePath(fs, part->dir, std::string(t) + ".bak");
    if (!here && fs->Exists(stale)) KPR_RETURN_IF_ERROR(fs->Remove(stale));
  }
  return Status::OK();
}

QString SavedList(const std::vector<MediumPart>& parts) {
  QString out;
  for (const MediumPart& p : parts) {
    if (p.tables.empty()) continue;
    QStringList names;
    for (const auto& t : p.tables) names << Q(t) + ".bak";
    out += "\nSaved in " + Q(p.dir) + ": " + names.join(", ") + ".";
  }
  return out.isEmpty() ? "\nNo table was saved; backup files already there were left as they were."
                       : out + "\nThis backup is not complete.";
}

// Records the header of a table file counts; -1 when it cannot be read.
long RecordCount(FileSystem* fs, const std::string& path) {
  std::unique_ptr<DbfTable> table;
  if (!DbfTable::Open(fs, path, /*writable=*/false, &table).ok()) return -1;
  return static_cast<long>(table->record_count());
}

QString Counted(long n) {
  return n < 0 ? QString("unreadable") : n == 1 ? QString("1 record") : QString("%1 records").arg(n);
}

// The question before a restore: what replaces what, and how to take it back.
QString RestoreQuestion(FileSystem* fs, const std::string& data, const std::string& from,
                        const std::vector<std::string>& sources, const std::string& kept) {
  int64_t newest = 0;
  QString lines;
  for (size_t i = 0; i < sources.size(); ++i) {
    int64_t ns = 0;
    if (fs->ModTime(sources[i], &ns).ok()) newest = std::max(newest, ns);
    const std::string t = CopiedTables()[i];
    lines += "\n" + Q(t) + ": " + Counted(RecordCount(fs, sources[i])) + " in the backup, " +
             Counted(RecordCount(fs, ResolvePath(fs, data, t + ".dbf"))) + " now";
  }
  const QDateTime made = QDateTime::fromMSecsSinceEpoch(newest / 1000000);
  return "Replace the data files with the backup in " + Q(from) + ", made " +
         LocaleFormats::DateToText(made.date()) + " at " + made.time().toString("HH:mm") + "?" +
         lines + "\nThe data files now in use are kept in " + Q(kept) +
         ": restoring from there takes this restore back.";
}

// The data tables as they are, kept as a backup in dest (made when
// missing) before a restore replaces them: written whole under temporary
// names and put in place together, as a backup is.
Status KeepTables(FileSystem* fs, const std::string& data, const std::string& dest) {
  if (!fs->Exists(dest)) KPR_RETURN_IF_ERROR(fs->CreateDir(dest));
  KPR_RETURN_IF_ERROR(FinishReplace(fs, dest));
  std::vector<Replacement> files;
  Status s;
  for (const char* t : CopiedTables()) {
    const std::string src = ResolvePath(fs, data, std::string(t) + ".dbf");
    const std::string temp = JoinPath(dest, std::string(t) + kBackupTemp);
    s = CopyWholeFile(fs, src, temp);
    if (s.ok()) s = CheckTableCopy(fs, temp, src);
    if (!s.ok()) {
      (void)fs->Remove(temp);  // best effort: the failure to tell is s
      break;
    }
    files.push_back({temp, ResolvePath(fs, dest, std::string(t) + ".bak")});
  }
  if (s.ok()) s = ReplaceFiles(fs, files);
  if (!s.ok()) {
    for (const Replacement& r : files) (void)fs->Remove(r.fresh);  // best effort: copies only
  }
  return s;
}

}  // namespace

const std::vector<const char*>& CopiedTables() {
  static const std::vector<const char*> tables = {kExpenseAccountTable, kIncomeAccountTable,
                                                  kFolderTable, kExpenseTable, kIncomeTable};
  return tables;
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
  const auto& tables = CopiedTables();
  for (size_t i = 0; i < tables.size() && failure.ok();) {
    const std::string t = tables[i];
    const std::string src = ResolvePath(fs, store.directory(), t + ".dbf");
    if (!fs->Exists(src)) {
      failure = Status::NotFound("Unable to find " + src);
      break;
    }
    const std::string temp = JoinPath(part.dir, t + kBackupTemp);
    Status s = CopyWholeFile(fs, src, temp);
    if (s.ok()) {
      s = CheckTableCopy(fs, temp, src);
      if (!s.ok()) {
        (void)fs->Remove(temp);  // best effort: the failure to tell is s
        failure = s;
        break;
      }
      part.tables.push_back(t);
      part.files.push_back({temp, ResolvePath(fs, part.dir, t + ".bak")});
      ui.SetProgress(kProgressAfter[i]);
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
      committed.push_back(part);
      const QString next = hooks.choose_directory(Q(part.dir));
      if (next.isEmpty()) {
        failure = s;
        break;
      }
      part = MediumPart{next.toStdString(), {}, {}};
    } else if (WriteProtected(s)) {
      if (!ui.AskOkCancel("Disk is Write Protected")) failure = s;
    } else {
      failure = s;
    }
  }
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
  for (const Replacement& r : part.files) (void)fs->Remove(r.fresh);  // best effort: copies only
  ui.Inform("Backup Failed . . Check that disk is not write protected\n" + Q(failure.message()) +
            SavedList(committed));
  ui.ShowProgress(false, "");
  return false;
}

bool RestoreDataFiles(DataStore& store, const QString& dir, const MediaHooks& hooks, bool confirmed) {
  UiServices& ui = store.ui();
  FileSystem* fs = store.fs();
  ui.ShowProgress(true, "Copying Data Files");
  ui.SetProgress(10);
  std::vector<Replacement> files;
  std::vector<std::string> sources;
  bool no_backup = false;
  std::string from = dir.toStdString();
  std::string ignored;
  // A bulk change cut short refers to the tables as they are now.
  Status failure = RecoverUnfinishedChange(store, &ignored);
  const auto& tables = CopiedTables();
  for (size_t i = 0; i < tables.size() && failure.ok(); ++i) {
    const std::string t = tables[i];
    std::string src = FindBackupFile(fs, from, t);
    while (src.empty()) {
      const bool another = hooks.choose_directory && hooks.removable && hooks.removable(Q(from));
      if (!another) {
        ui.Inform("Unable to find " + Q(JoinPath(from, t + ".bak")) + "\r\nFunction Aborted");
        failure = Status::NotFound("Unable to find " + JoinPath(from, t + ".bak"));
        no_backup = std::none_of(tables.begin(), tables.end(), [&](const char* other) {
          return !FindBackupFile(fs, from, other).empty();
        });
        break;
      }
      if (!ui.AskOkCancel("Insert another removable medium containing " + Q(t) + ".bak")) {
        failure = Status::NotFound("The medium holding " + t + ".bak was not inserted");
        break;
      }
      const QString next = hooks.choose_directory(Q(from));
      if (next.isEmpty()) {
        failure = Status::NotFound("The medium holding " + t + ".bak was not chosen");
        break;
      }
      from = next.toStdString();
      src = FindBackupFile(fs, from, t);
    }
    if (!failure.ok()) break;
    // A backup whose files were being put in place when the program
    // stopped may mix two backups: it is not used.
    if (fs->Exists(JoinPath(DirName(src), kReplaceListName))) {
      failure = Status::Corruption("The backup in " + DirName(src) +
                                   " did not finish (the program stopped while writing it); "
                                   "make a new backup or choose another");
      break;
    }
    const std::string target = ResolvePath(fs, store.directory(), t + ".dbf");
    // A table laid out otherwise than the installation's (another
    // program's) is restored from a backup of the same layout.
    const std::vector<DbfField> in_place = TableFields(fs, target);
    failure = CheckTableFile(fs, src, *FindLayout(t), &in_place);
    if (!failure.ok()) break;
    const std::string temp = JoinPath(store.directory(), t + kRestoreTemp);
    failure = CopyWholeFile(fs, src, temp);
    if (failure.ok()) failure = CheckTableCopy(fs, temp, src);
    if (!failure.ok()) {
      (void)fs->Remove(temp);  // best effort: the failure to tell is s
      break;
    }
    files.push_back({temp, target});
    sources.push_back(src);
    ui.SetProgress(kProgressAfter[i]);
  }
  const std::string kept = JoinPath(store.directory(), kKeptTablesDir);
  if (failure.ok() && !confirmed &&
      !ui.AskYesNo(RestoreQuestion(fs, store.directory(), from, sources, kept))) {
    for (const Replacement& r : files) (void)fs->Remove(r.fresh);  // best effort: copies only
    ui.ShowProgress(false, "");
    return false;
  }
  // The tables replaced are kept, so a wrong restore can be taken back.
  if (failure.ok()) failure = KeepTables(fs, store.directory(), kept);
  if (failure.ok()) {
    EndUndo(store);
    failure = ReplaceFiles(fs, files);
  }
  if (!failure.ok()) {
    for (const Replacement& r : files) (void)fs->Remove(r.fresh);  // best effort: copies only
    ui.Inform(no_backup ? "Restore Failed . . There is no backup in " + Q(from) + " (no " +
                              "ACC.bak, ACCI.bak, FOLDER.bak, EXP5.bak or INC5.bak).\nThe data "
                              "files were not changed."
                        : "Restore Failed . . Check that your disk is not full.\n" +
                              Q(failure.message()) + "\nThe data files were not changed.");
  }
  ui.ShowProgress(false, "");
  // A failed restore changed no table, so its indexes still hold.
  if (failure.ok()) {
    store.RebuildIndexes(false);
    QStringList names;
    for (const char* t : tables) names << Q(t) + ".dbf";
    ui.Inform("Restored " + names.join(", ") + " from " + Q(from) + ".\nThe data files as they "
              "were are kept in " + Q(kept) + ": restoring from there takes this restore back.");
  }
  return failure.ok();
}

}  // namespace kpr
