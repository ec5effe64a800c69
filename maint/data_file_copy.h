// Backup and restore: the five data tables (ACC, ACCI, FOLDER, EXP5, INC5;
// not KPR1, not the indexes), and the bank statement import's tables
// (STMRULE, STMIDS, STMPROF) where the books have them, copied whole to a
// chosen directory as "<table>.bak", across several removable media when
// one fills up, and copied back.
//
// Backup: each table is written under a temporary name on the medium,
// synced, and renamed to its .bak name only when the medium's part is done,
// so a failing backup never leaves a broken .bak over a good one. Restore:
// every .bak is found and checked (a readable table of the right layout)
// and copied beside the tables under a temporary name; only when all five
// are in place are they renamed over the tables, so a failing restore
// leaves the books as they were. The restored tables get new indexes, and
// the undo of the last bulk change ends (it refers to the old tables).
// A backup made before the statement tables existed restores the five and
// keeps the rules and bank layouts, but clears the ids of the bank lines
// imported: they would name records the restore took away, and lines
// imported again are then checked by date, amount and payee instead.
#pragma once

#include <QString>
#include <functional>

#include "data/data_store.h"

namespace kpr {

// What an interactive copy needs besides the UiServices.
struct MediaHooks {
  // Shows the drive and directory chooser again, starting at start, for the
  // directory on another medium; "" when cancelled. Unset: no other medium
  // can be chosen (the command line).
  std::function<QString(const QString& start)> choose_directory;
  // Whether a directory lies on a removable medium.
  std::function<bool(const QString& dir)> removable;
};

// The five tables every backup holds, in order.
const std::vector<const char*>& CopiedTables();
// The statement import's tables, backed up when they exist.
const std::vector<const char*>& StatementTableNames();
// The tables a backup of the data directory copies, in order: the five,
// then those of the statement import's tables that exist there.
std::vector<std::string> BackedUpTables(FileSystem* fs, const std::string& data);
// Removes the .bak in dir of each of tables that is not in written (the
// tables of the backup being put there): an older backup's copy. For the
// statement tables this is done before the new files go in (restored
// beside other tables, old ids would name records that are not there).
Status RemoveStaleBackups(FileSystem* fs, const std::string& dir,
                          const std::vector<const char*>& tables,
                          const std::vector<std::string>& written);
// A table's .bak is written under its name followed by this until the
// backup is put in place.
inline constexpr char kBackupTempSuffix[] = ".bak.kprnew";

// Copies the tables (BackedUpTables) to dir under the progress box "Copying Data
// Files". A full medium asks for another (OK, then the chooser), a
// write-protected one asks for the protection to be taken off. On failure
// says "Backup Failed . . Check that disk is not write protected" with the
// reason and the tables that were saved; on success what was written
// where. Hides the progress box at the end.
bool BackupDataFiles(DataStore& store, const QString& dir, const MediaHooks& hooks);

// Where a restore keeps the tables it replaces, in the data directory: a
// backup like any other, so restoring from it takes the restore back.
inline constexpr char kKeptTablesDir[] = "before-restore";

// Copies the five .bak files of dir back over the tables, with the
// statement tables' .bak files found where the five were. A .bak missing
// from a removable medium asks for the medium holding it; elsewhere it is
// "Unable to find <path>", "Function Aborted". Once every .bak is checked
// and copied, asks (unless confirmed) what will replace what: the backup's
// date and each table's records in it and now. The tables replaced are
// kept in kKeptTablesDir. On failure says "Restore Failed . . Check that
// your disk is not full." with the reason (or that dir holds no backup)
// and that the data files were not changed; on success what was restored
// from where and where the old tables are. After a restore every index is
// rebuilt. REQUIRES: no table open.
bool RestoreDataFiles(DataStore& store, const QString& dir, const MediaHooks& hooks,
                      bool confirmed = false);

// The .bak file of table in dir: "<dir>/<table>.bak" in any case, else the
// name of older backups, made by joining dir and the table with no
// separator ("/x/SAVE" gives "/x/SAVEACC.bak"). "" when neither exists.
std::string FindBackupFile(FileSystem* fs, const std::string& dir, const std::string& table);

}  // namespace kpr
