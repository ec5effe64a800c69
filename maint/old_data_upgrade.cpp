/*
 * Converts version 3 and 4 data by building new tables beside the current ones and putting them
 * all in place in one step. OldDataStartDirectory only probes for a place to open the chooser.
 * ConvertOldData runs a fixed chain: find the four old files, ask, recover any unfinished change,
 * check the old data, write the upgraded tables under ".kprupgrade" names, make an empty STMIDS if
 * one exists, end the undo, then swap with ReplaceFiles. Each step runs only when every earlier
 * one succeeded. The first failure removes every temporary name and leaves the current tables
 * untouched.
 */
#include "maint/old_data_upgrade.h"

#include "data/change_journal.h"
#include "data/installed_tables.h"
#include "data/old_data.h"
#include "data/statement_tables.h"
#include "data/table_names.h"
#include "maint/file_swap.h"

namespace kpr {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Count(long n, const char* one, const char* many) {
  return QString::number(n) + " " + (n == 1 ? one : many);
}

}  // namespace

QString OldDataStartDirectory(FileSystem* fs, const QStringList& roots) {
  // The names loop is outside the roots loop, so "tarn_bus" under any root wins over "tarn" under
  // the first root: with roots {home, "/"} the order is home/tarn_bus, /tarn_bus, home/tarn,
  // /tarn.
  for (const char* name : {"tarn_bus", "tarn"}) {
    for (const QString& root : roots) {
      const std::string dir = ResolvePath(fs, root.toStdString(), name);
      if (fs->Exists(ResolvePath(fs, dir, "Inc3.dbf"))) return Q(dir);
    }
  }
  return {};
}

bool ConvertOldData(DataStore& store, const QString& dir, bool confirmed) {
  UiServices& ui = store.ui();
  FileSystem* fs = store.fs();
  std::vector<std::string> missing;
  const OldDataFiles old = FindOldDataFiles(fs, dir.toStdString(), &missing);
  // Any missing file stops the conversion before the user is asked anything.
  if (!missing.empty()) {
    QStringList names;
    for (const auto& m : missing) names << Q(m);
    ui.Inform("Data files not found in " + dir + "\n(missing: " + names.join(", ") + ")");
    return false;
  }
  if (!confirmed &&
      !ui.AskOkCancel("Warning: All previously entered data will be overwritten",
                      UiServices::Kind::kWarning)) {
    return false;
  }
  ui.ShowProgress(true, "Converting Data Files");
  const std::string data = store.directory();
  UpgradedTablePaths out;
  out.incomes = JoinPath(data, "INC5.dbf.kprupgrade");
  out.expenses = JoinPath(data, "EXP5.dbf.kprupgrade");
  out.expense_accounts = JoinPath(data, "ACC.dbf.kprupgrade");
  out.income_accounts = JoinPath(data, "ACCI.dbf.kprupgrade");
  out.folders = JoinPath(data, "FOLDER.dbf.kprupgrade");
  std::vector<Replacement> swap = {
      {out.incomes, ResolvePath(fs, data, TableFileName(kIncomeTable))},
      {out.expenses, ResolvePath(fs, data, TableFileName(kExpenseTable))},
      {out.expense_accounts, ResolvePath(fs, data, TableFileName(kExpenseAccountTable))},
      {out.income_accounts, ResolvePath(fs, data, TableFileName(kIncomeAccountTable))},
      {out.folders, ResolvePath(fs, data, TableFileName(kFolderTable))}};
  // The ids of the bank lines imported name records the upgrade replaces:
  // they go with them (the import's rules and bank layouts stay).
  const std::string ids = ResolvePath(fs, data, TableFileName(kImportedIdTable));
  // STMIDS gets a replacement only when the file exists; without it there are no ids to clear and
  // the note leaves out that line.
  const bool clears_ids = fs->Exists(ids);
  if (clears_ids) swap.push_back({JoinPath(data, "STMIDS.dbf.kprupgrade"), ids});
  std::string ignored;
  OldDataSummary summary;
  // Every later step tests s, so the first failing Status is the one shown to the user.
  Status s = RecoverUnfinishedChange(store, &ignored);
  if (s.ok()) s = CheckOldData(fs, old, &summary);
  ui.SetProgress(5);
  if (s.ok()) {
    // The writer's 0..100 is squeezed into 5..95: p = 50 gives 5 + 4500 / 100 = 50.
    s = WriteUpgradedTables(fs, old, out, [&](int p) { ui.SetProgress(5 + p * 90 / 100); });
  }
  if (s.ok() && clears_ids) {
    // swap.back() is the STMIDS entry only because it was pushed last. A leftover fresh file and
    // its ".new" companion are removed so CreateTable starts from nothing.
    RemoveFiles(fs, {swap.back().fresh, swap.back().fresh + ".new"});
    s = CreateTable(fs, swap.back().fresh, *FindLayout(kImportedIdTable));
  }
  if (s.ok()) {
    // The undo of the last bulk change refers to the tables being replaced.
    EndUndo(store);
    // Only here are the current tables touched; every step before writes only to ".kprupgrade"
    // names.
    s = ReplaceFiles(fs, swap);
  }
  if (!s.ok()) {
    // ReplaceFiles leaves its unused fresh files to the caller. RemoveFiles ignores names that are
    // gone, so every fresh name and its ".new" can be listed whether or not it was written.
    std::vector<std::string> temps;
    for (const Replacement& r : swap) {
      temps.push_back(r.fresh);
      temps.push_back(r.fresh + ".new");
    }
    RemoveFiles(fs, temps);
    ui.ShowProgress(false, "");
    ui.Warn("The old data could not be converted; the current data files were not changed.\n" +
            Q(s.message()));
    return false;
  }
  ui.SetProgress(100);
  ui.ShowProgress(false, "");
  // The new tables arrived without their indexes' content matching, so every index is rebuilt
  // before the note.
  store.RebuildIndexes(false);
  QString note = "Converted from " + dir + ": " + Count(summary.incomes, "income record", "income records") +
                 ", " + Count(summary.expenses, "expense record", "expense records") + ", " +
                 Count(summary.accounts, "expense account", "expense accounts") + ", " +
                 Count(summary.folders, "folder", "folders") +
                 "; all income is booked to income account 1, Ordinary Income.";
  if (clears_ids) note += "\nThe ids of the bank statement lines imported were cleared.";
  if (summary.deleted > 0) {
    note += "\n" + Count(summary.deleted, "record", "records") +
            " marked deleted in the old data were left out.";
  }
  ui.Inform(note);
  return true;
}

}  // namespace kpr
