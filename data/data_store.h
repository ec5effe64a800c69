// The data store: the program's only road to its six tables in the data
// directory. Open routines open a table, bind its fields and select its tag;
// load routines return the current record as a value, store routines write
// a value into it. No table stays open between two user actions: the
// operation that opened tables closes them all (CloseAll).
//
// A table or tag that cannot be opened ends the program through
// OpenFailure, so the open routines return true whenever they return.
//
// A data directory that cannot be written (a read-only medium or mount, no
// write permission) is used read-only (set_read_only): the books can be
// looked at and reported on, nothing more.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/record_table.h"
#include "data/ui_services.h"
#include "engine/engine.h"

namespace kpr {

// The index tags of one table, as the data store creates them.
struct TableIndexes {
  const char* table;       // "ACC"
  const char* group;       // group file name without extension, as created
  std::vector<TagDef> tags;
  std::vector<const char*> files;  // the files whose absence calls for a rebuild
};

class DataStore {
 public:
  // directory: the data directory (the program's current directory).
  DataStore(std::string directory, UiServices* ui, FileSystem* fs = FileSystem::Default());

  UiServices& ui() { return *ui_; }
  const std::string& directory() const { return engine_.directory(); }
  // The file system the tables are reached through (a faulty one in tests).
  FileSystem* fs() const { return engine_.fs(); }
  // What opening the tables found and mended (stale index tags left out,
  // record counts read from the file size), for a tool to print.
  const std::vector<std::string>& notes() const { return engine_.notes(); }

  // True when the six tables exist in the data directory.
  bool DataFilesPresent();

  // Whether files can be created in the data directory: false only when
  // the file system says it is read-only or may not be written
  // (FileSystem::CheckWritable, ReadOnlyFailure). A probe failing for
  // another reason (a full disk) counts as writable; the first write
  // then fails as it would have anyway.
  bool DirectoryWritable();

  // Read-only use: every table opens for reading only and a missing index
  // tag is not re-created; RebuildIndexes and PackTable refuse. Whatever
  // else writes (the stores, the bulk changes, maintenance) must not be
  // offered: the program disables it.
  void set_read_only(bool read_only) { read_only_ = read_only; }
  bool read_only() const { return read_only_; }

  // Why the books as they stand could not be used without writing: a bulk
  // change to roll back or an undo to complete (KPRUNDO.JNL), an index or
  // group file missing, or index tags out of step with their table, which
  // would be rebuilt. file: the file's name in the data directory; reason:
  // the rest of a sentence that starts with it ("is missing, ...").
  struct RepairNeeded {
    std::string file;
    std::string reason;
  };
  // The first of them, nullopt when there is none. Writes nothing: the
  // tables are opened for reading only, and closed again.
  // REQUIRES: no table open.
  std::optional<RepairNeeded> FindRepairNeeded();

  // Shows text as a warning, then ends the program through its fatal path
  // with message.
  [[noreturn]] void Terminate(const QString& text, const std::string& message);

  // Takes the data directory's lock for the rest of the run (see
  // FileSystem::LockDirectory): false when another program holds it, so a
  // second copy of the program, or kprdata writing, keeps out.
  bool LockDataDirectory();

  bool OpenIncomes();
  bool OpenExpenses();
  bool OpenExpenseAccounts();
  bool OpenIncomeAccounts();
  bool OpenFolders();
  bool OpenSettings();
  // Closes every open table (the end of each operation). A failed close
  // (what was pending could not be written) ends the program through its
  // fatal path.
  void CloseAll();
  // Closes every open table and returns the first failure: for a rollback,
  // which puts every journaled record back whatever the close wrote.
  [[nodiscard]] Status CloseEvery();

  // Whether any table is open (none is between two user actions).
  bool AnyTableOpen() const { return !engine_.tables().empty(); }

  // The open tables, as features use them. REQUIRES: opened by the open
  // routine of that table, and not yet closed.
  RecordTable incomes() { return RecordTable(this, inc5, {tag_inc_date, tag_inc_acc, nullptr}); }
  RecordTable expenses() { return RecordTable(this, exp5, {tag_exp_date, tag_exp_acc, nullptr}); }
  RecordTable expense_accounts() { return RecordTable(this, acc, {nullptr, nullptr, tag_acc}); }
  RecordTable income_accounts() { return RecordTable(this, acci, {nullptr, nullptr, tag_acci}); }
  RecordTable folders() { return RecordTable(this, folder, {nullptr, nullptr, tag_folder}); }
  RecordTable settings() { return RecordTable(this, kpr1, {}); }
  // Closes one open table, writing what is pending.
  [[nodiscard]] Status CloseTable(Table* table);

  // What the fatal end calls (it must not return); see Engine.
  void SetExitHandler(Engine::ExitHandler handler) { engine_.set_exit_handler(std::move(handler)); }
  // The program's one fatal path, for a failure it cannot go on from: ends
  // the program with the status' message. Does nothing when s is OK.
  void ExitOnFailure(const Status& s);

  // Packs one table with exclusive access (access mode 1, restored
  // however it ends). A table that cannot be opened, a failed pack (a
  // table whose header disagrees with its file among them) and the refusal
  // of a read-only store are returned, and leave the table as it was.
  Status PackTable(const char* name);

  // The current record of the table. REQUIRES: the table open and on a
  // record.
  IncomeRecord LoadIncome() const;
  ExpenseRecord LoadExpense() const;
  AccountRecord LoadExpenseAccount() const;
  AccountRecord LoadIncomeAccount() const;
  FolderRecord LoadFolder() const;
  SettingsRecord LoadSettings() const;

  // The record's values into the current record, all or none: a value the
  // record cannot hold (a number too wide for its field) changes nothing
  // and is returned. A store into INC5 or EXP5 ends the undo of the last
  // bulk change.
  [[nodiscard]] Status StoreIncome(const IncomeRecord& income);
  // New INC5 records, one per line, composed into their bytes one after
  // another in *images (for ChangeJournal::Append): each is `shared` with
  // the line's date (yyyymmdd text), description (UTF-8) and amount in
  // place of IncDate, IncDesc and IncAmt; the same checks as StoreIncome.
  // The fields every line shares are set once. REQUIRES: INC5 open.
  struct IncomeLine {
    std::string ymd;
    std::string description;
    Money amount;
  };
  [[nodiscard]] Status IncomeImages(const IncomeRecord& shared,
                                    const std::vector<IncomeLine>& lines, std::string* images);
  // Whole new records, one per value, composed one after another into
  // *images (for ChangeJournal::Append), with the checks of StoreIncome and
  // StoreExpense. REQUIRES: the table open.
  [[nodiscard]] Status IncomeRecordImages(const std::vector<IncomeRecord>& records,
                                          std::string* images);
  [[nodiscard]] Status ExpenseRecordImages(const std::vector<ExpenseRecord>& records,
                                           std::string* images);
  [[nodiscard]] Status StoreExpense(const ExpenseRecord& expense);
  [[nodiscard]] Status StoreExpenseAccount(const AccountRecord& account);
  [[nodiscard]] Status StoreIncomeAccount(const AccountRecord& account);
  [[nodiscard]] Status StoreFolder(const FolderRecord& folder);
  // Also makes them the settings in force.
  [[nodiscard]] Status StoreSettings(const SettingsRecord& settings);

  // The settings in force (fiscal year start, report font, user name): as
  // KPR1 held them when the books were opened (UseSettings), or as last
  // stored. The reports and bulk changes read the fiscal year from them.
  const SettingsRecord& Settings() const { return settings_; }
  void UseSettings(const SettingsRecord& settings) { settings_ = settings; }

  // Lowest folder number from 1 that no live folder uses. REQUIRES: FOLDER
  // open; it stays positioned where the scan stopped.
  int NextFolderNumber();

  // Re-creates index and group files: all of them (only_missing false, with
  // the progress box "Rebuilding Indexes"), or those of each table one of
  // whose files is missing, and the tags out of step with their table
  // (their stamp stale). Read-only, it ends the program naming the
  // directory.
  void RebuildIndexes(bool only_missing);

  // Shows "Unable to open file <file>" and ends the program with why.
  [[noreturn]] void OpenFailure(const QString& file, const Status& why);

  // The index definitions of the five indexed tables, in rebuild order.
  static const std::vector<TableIndexes>& Indexes();

  // Records were marked deleted since the last pack: the program packs at
  // exit. Set by whatever marks a record deleted (RecordTable::Delete, a
  // journaled change or its undo that removes records), cleared by the pack
  // of each such table.
  bool PackPending() const { return !pack_pending_.empty(); }

  // Field numbers of the open tables, for the features that read a field
  // of a scanned record or set one in a bulk change. Valid from the table's
  // open routine to CloseAll.
  struct IncomeFields { int IncAcc, IncImp, IncDate, IncDesc, IncAmt, FolNo, Archive; };
  struct ExpenseFields { int ExpDate, CheckNo, AccNo, FolNo, PayTo, Amount, EMemo, Archive; };
  struct AccountFields { int AccNo, AcDesc, AcDed; };
  struct FolderFields { int FolNo, FolName; };
  struct SettingsFields { int UName, FyMonth, FyDay, FontName, FontSize; };
  const IncomeFields& inc_f() const { return inc_f_; }
  const ExpenseFields& exp_f() const { return exp_f_; }
  const AccountFields& acc_f() const { return acc_f_; }
  const AccountFields& acci_f() const { return acci_f_; }
  const FolderFields& fol_f() const { return fol_f_; }

  // The change journal's marks (change_journal.cpp): a journaled change is
  // writing (its own stores do not end the undo); the journal generation at
  // which no undoable change was found (no need to look again).
  struct JournalMarks {
    bool writing = false;
    uint64_t no_undo_at = 0;
  };

 private:
  // The data layer's own parts that work beneath the store (the journal,
  // its rollback, record tables) and the tests that check beneath it.
  friend class StoreAccess;

  IncomeFields inc_f_{};
  ExpenseFields exp_f_{};
  AccountFields acc_f_{}, acci_f_{};
  FolderFields fol_f_{};
  SettingsFields set_f_{};
  SettingsRecord settings_;
  std::set<std::string> pack_pending_;  // tables with records marked deleted
  JournalMarks journal_marks_;

  // Table and tag handles, valid from their open routine to CloseAll.
  Table* inc5 = nullptr;
  Table* exp5 = nullptr;
  Table* acc = nullptr;
  Table* acci = nullptr;
  Table* folder = nullptr;
  Table* kpr1 = nullptr;
  Tag* tag_inc_date = nullptr;
  Tag* tag_inc_acc = nullptr;
  Tag* tag_exp_date = nullptr;
  Tag* tag_exp_acc = nullptr;
  Tag* tag_acc = nullptr;
  Tag* tag_acci = nullptr;
  Tag* tag_folder = nullptr;

  Table* OpenTable(const char* name, const QString& file_name);
  int Bind(Table* table, const char* field, const QString& file_name);
  Tag* FindTag(Table* table, const char* tag, const QString& index_file);
  void ForgetHandles();
  // Selects tag (nullptr: record order) and goes to the first record; a
  // failure ends the program naming index_file.
  void First(Table* table, Tag* tag, const QString& index_file);
  bool GroupListsEveryTag(const TableIndexes& ix);
  Status Finish(Table* table, const std::string& before, Status s);
  Status AssignIncome(const IncomeRecord& income, const std::string& ymd);
  Status AssignExpense(const ExpenseRecord& expense, const std::string& ymd);

  // How the tables are opened: for reading only in read-only use.
  OpenOptions TableOptions() const;
  Status ReadOnlyRefusal() const;

  Engine engine_;
  UiServices* ui_;
  std::unique_ptr<FileLock> directory_lock_;
  bool read_only_ = false;
};

}  // namespace kpr
