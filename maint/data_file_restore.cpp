// The restore half of backup and restore (data_file_copy.h).
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "data/change_journal.h"
#include "data/installed_tables.h"
#include "data/statement_tables.h"
#include "data/table_names.h"
#include "data/table_file_check.h"
#include "engine/dbf_table.h"
#include "maint/data_file_copy.h"
#include "maint/file_swap.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

constexpr int kProgressAfter[] = {30, 40, 50, 90, 100};
const char* const kRestoreTemp = ".dbf.kprrestore";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Records the header of a table file counts; -1 when it cannot be read.
long RecordCount(FileSystem* fs, const std::string& path) {
  std::unique_ptr<DbfTable> table;
  if (!DbfTable::Open(fs, path, /*writable=*/false, &table).ok()) return -1;
  return static_cast<long>(table->record_count());
}

QString Counted(long n) {
  return n < 0 ? QString("unreadable") : n == 1 ? QString("1 record") : QString("%1 records").arg(n);
}

// A table a restore puts back, and the .bak it comes from.
struct RestoredTable {
  std::string table;
  std::string source;
};

const char* const kClearedIds =
    "STMIDS: not in the backup; the ids of the bank statement lines imported are cleared";

// The question before a restore: what replaces what, and how to take it back.
QString RestoreQuestion(FileSystem* fs, const std::string& data, const std::string& from,
                        const std::vector<RestoredTable>& sources, bool clears_ids,
                        const std::string& kept) {
  int64_t newest = 0;
  QString lines;
  for (const RestoredTable& r : sources) {
    int64_t ns = 0;
    if (fs->ModTime(r.source, &ns).ok()) newest = std::max(newest, ns);
    lines += "\n" + Q(r.table) + ": " + Counted(RecordCount(fs, r.source)) + " in the backup, " +
             Counted(RecordCount(fs, ResolvePath(fs, data, r.table + ".dbf"))) + " now";
  }
  if (clears_ids) lines += "\n" + QString(kClearedIds);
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
  const std::vector<std::string> tables = BackedUpTables(fs, data);
  Status s;
  for (const std::string& t : tables) {
    const std::string src = ResolvePath(fs, data, t + ".dbf");
    const std::string temp = JoinPath(dest, t + kBackupTempSuffix);
    s = CopyWholeFile(fs, src, temp);
    if (s.ok()) s = CheckTableCopy(fs, temp, src);
    if (!s.ok()) {
      (void)fs->Remove(temp);  // best effort: the failure to tell is s
      break;
    }
    files.push_back({temp, ResolvePath(fs, dest, t + ".bak")});
  }
  if (s.ok()) s = RemoveStaleBackups(fs, dest, StatementTableNames(), tables);
  if (s.ok()) s = ReplaceFiles(fs, files);
  if (!s.ok()) {
    for (const Replacement& r : files) (void)fs->Remove(r.fresh);  // best effort: copies only
  }
  return s;
}


// Checks the backup's src as a table of t's layout (or of the layout of the
// table it replaces, when another program laid that one out otherwise) and
// copies it beside the tables under a temporary name; *out says what goes
// where. Nothing is left behind on failure.
Status StageRestore(FileSystem* fs, const std::string& data, const std::string& t,
                    const std::string& src, Replacement* out) {
  // A backup whose files were being put in place when the program
  // stopped may mix two backups: it is not used.
  if (fs->Exists(JoinPath(DirName(src), kReplaceListName))) {
    return Status::Corruption("The backup in " + DirName(src) +
                              " did not finish (the program stopped while writing it); "
                              "make a new backup or choose another");
  }
  const std::string target = ResolvePath(fs, data, t + ".dbf");
  const std::vector<DbfField> in_place = TableFields(fs, target);
  KPR_RETURN_IF_ERROR(CheckTableFile(fs, src, *FindLayout(t), &in_place));
  const std::string temp = JoinPath(data, t + kRestoreTemp);
  Status s = CopyWholeFile(fs, src, temp);
  if (s.ok()) s = CheckTableCopy(fs, temp, src);
  if (!s.ok()) {
    (void)fs->Remove(temp);  // best effort: the failure to tell is s
    return s;
  }
  *out = {temp, target};
  return Status::OK();
}

// An empty ids table beside the tables under a temporary name, to replace
// the one there when the backup has none.
Status StageEmptyIds(FileSystem* fs, const std::string& data, Replacement* out) {
  const std::string temp = JoinPath(data, std::string(kImportedIdTable) + kRestoreTemp);
  RemoveFiles(fs, {temp, temp + ".new"});
  KPR_RETURN_IF_ERROR(CreateTable(fs, temp, *FindLayout(kImportedIdTable)));
  *out = {temp, ResolvePath(fs, data, TableFileName(kImportedIdTable))};
  return Status::OK();
}

// The statement tables' .bak files, looked for where the five were found
// (the first directory that has one). Any one of them missing leaves its
// table as it is, but for the ids, which are cleared (*clears_ids).
Status StageStatementTables(FileSystem* fs, const std::string& data,
                            const std::vector<std::string>& searched,
                            std::vector<Replacement>* files, std::vector<RestoredTable>* sources,
                            bool* clears_ids) {
  *clears_ids = false;
  for (const char* t : StatementTableNames()) {
    std::string src;
    for (const std::string& d : searched) {
      src = FindBackupFile(fs, d, t);
      if (!src.empty()) break;
    }
    Replacement r;
    if (!src.empty()) {
      KPR_RETURN_IF_ERROR(StageRestore(fs, data, t, src, &r));
      sources->push_back({t, src});
    } else if (std::string(t) == kImportedIdTable &&
               fs->Exists(ResolvePath(fs, data, TableFileName(kImportedIdTable)))) {
      KPR_RETURN_IF_ERROR(StageEmptyIds(fs, data, &r));
      *clears_ids = true;
    } else {
      continue;
    }
    files->push_back(r);
  }
  return Status::OK();
}

// The fresh files of a restore that did not go in, and what CreateTable
// may have left of them.
void RemoveStaged(FileSystem* fs, const std::vector<Replacement>& files) {
  std::vector<std::string> paths;
  for (const Replacement& r : files) {
    paths.push_back(r.fresh);
    paths.push_back(r.fresh + ".new");
  }
  RemoveFiles(fs, paths);
}

}  // namespace

bool RestoreDataFiles(DataStore& store, const QString& dir, const MediaHooks& hooks, bool confirmed) {
  UiServices& ui = store.ui();
  FileSystem* fs = store.fs();
  ui.ShowProgress(true, "Copying Data Files");
  ui.SetProgress(10);
  std::vector<Replacement> files;
  std::vector<RestoredTable> sources;
  std::vector<std::string> searched;  // where the five were found
  bool no_backup = false;
  bool clears_ids = false;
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
    if (std::find(searched.begin(), searched.end(), from) == searched.end()) searched.push_back(from);
    Replacement r;
    failure = StageRestore(fs, store.directory(), t, src, &r);
    if (!failure.ok()) break;
    files.push_back(r);
    sources.push_back({t, src});
    ui.SetProgress(kProgressAfter[i]);
  }
  if (failure.ok()) {
    failure = StageStatementTables(fs, store.directory(), searched, &files, &sources, &clears_ids);
  }
  const std::string kept = JoinPath(store.directory(), kKeptTablesDir);
  if (failure.ok() && !confirmed &&
      !ui.AskYesNo(RestoreQuestion(fs, store.directory(), from, sources, clears_ids, kept))) {
    RemoveStaged(fs, files);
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
    RemoveStaged(fs, files);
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
    for (const RestoredTable& r : sources) names << Q(r.table) + ".dbf";
    QString done = "Restored " + names.join(", ") + " from " + Q(from) + ".";
    if (clears_ids) done += "\n" + QString(kClearedIds) + ".";
    ui.Inform(done + "\nThe data files as they were are kept in " + Q(kept) +
              ": restoring from there takes this restore back.");
  }
  return failure.ok();
}

}  // namespace kpr
