#include "data/data_store.h"

#include <algorithm>
#include <cctype>

#include "data/change_journal.h"
#include "data/store_access.h"
#include "data/table_names.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

const char* const kNotDeleted = ".NOT. DELETED()";

TagDef Def(const char* name, const char* expression) {
  TagDef d;
  d.name = name;
  d.file = std::string(name) + ".ntx";
  d.expression = expression;
  d.filter = kNotDeleted;
  return d;
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// Table names as the pack marks hold them: the engine's names are matched
// without case.
std::string TableKey(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The engine settings one piece of work changes, put back however the work
// ends (the exit test may throw through it).
class EngineSettingsGuard {
 public:
  explicit EngineSettingsGuard(Engine& engine)
      : engine_(engine),
        auto_open_(engine.auto_open()),
        safety_(engine.safety()),
        access_mode_(engine.access_mode()) {}
  ~EngineSettingsGuard() {
    engine_.set_auto_open(auto_open_);
    engine_.set_safety(safety_);
    engine_.set_access_mode(access_mode_);
  }
  EngineSettingsGuard(const EngineSettingsGuard&) = delete;
  EngineSettingsGuard& operator=(const EngineSettingsGuard&) = delete;

 private:
  Engine& engine_;
  bool auto_open_;
  bool safety_;
  int access_mode_;
};

}  // namespace

const std::vector<TableIndexes>& DataStore::Indexes() {
  static const std::vector<TableIndexes> indexes = {
      {kExpenseAccountTable, "Acc", {Def("AccTag", "STR(ACCNO, 4)")}, {"AccTag.ntx", "Acc.cgp"}},
      {kIncomeAccountTable, "AccI", {Def("AccITag", "STR(ACCNO, 4)")}, {"AccITag.ntx", "AccI.cgp"}},
      {kFolderTable, "Folder", {Def("FolTag", "FOLNO")}, {"FolTag.ntx", "Folder.cgp"}},
      {kExpenseTable,
       "exp5",
       {Def("EDate", "DTOS(EXPDATE) + STR(ACCNO,4)"), Def("EAcc", "STR(ACCNO,4) + DTOS(EXPDATE)")},
       {"EDate.ntx", "EAcc.ntx", "Exp5.cgp"}},
      {kIncomeTable,
       "INC5",  // the group file's own name, as it was created
       {Def("IncDate", "DTOS(INCDATE)"), Def("IncAcc", "Str(IncAcc,4,0)+DTOS(INCDATE)")},
       {"IncDate.ntx", "IncAcc.ntx", "INC5.cgp"}},
  };
  return indexes;
}

DataStore::DataStore(std::string directory, UiServices* ui, FileSystem* fs)
    : engine_(std::move(directory), fs), ui_(ui) {}

bool DataStore::DataFilesPresent() {
  for (const char* table : kTableNames) {
    FileSystem* fs = engine_.fs();
    if (!fs->Exists(ResolvePath(fs, directory(), TableFileName(table)))) return false;
  }
  return true;
}

bool DataStore::LockDataDirectory() {
  if (directory_lock_) return true;
  return engine_.fs()->LockDirectory(directory(), &directory_lock_).ok();
}

void DataStore::OpenFailure(const QString& file, const Status& why) {
  ui_->Inform("Unable to open file " + file + "\nProgram will now terminate.");
  engine_.Exit("Unable to open file " + Utf8(file) + (why.ok() ? "" : " (" + why.message() + ")"));
}

// Each open routine reports a failure with the file it belongs to.
Table* DataStore::OpenTable(const char* name, const QString& file_name) {
  Table* t = nullptr;
  Status s = engine_.Open(name, &t, TableOptions());
  if (!s.ok()) OpenFailure(file_name, s);
  if (!t->dbf()->damage().empty()) {
    // Its records cannot be trusted to the header: nothing may be written.
    OpenFailure(file_name, Status::Corruption(t->dbf()->damage()));
  }
  return t;
}

void DataStore::First(Table* table, Tag* tag, const QString& index_file) {
  table->SelectTag(tag);
  const Positioned p = table->Top();
  if (!p.ok()) OpenFailure(index_file, p.status());
}

int DataStore::Bind(Table* table, const char* field, const QString& file_name) {
  const int f = table->FieldIndex(field);
  if (f < 0) OpenFailure(file_name, Status::NotFound(table->file_name() + ": no field " + field));
  return f;
}

// Looks a tag up. A tag that is missing because the group file was damaged
// is re-created once from the definitions (unless read-only) before the
// program gives up.
Tag* DataStore::FindTag(Table* table, const char* tag, const QString& index_file) {
  Tag* t = table->FindTag(tag);
  if (t == nullptr && !read_only_) {
    for (const auto& ix : Indexes()) {
      if (EqualNoCase(table->name(), ix.table)) {
        Status s = table->CreateIndex(ix.group, ix.tags, /*overwrite=*/true);
        if (s.ok()) {
          engine_.AddNote(table->file_name() + ": index files re-created");
        } else {
          engine_.AddNote(s.message());
        }
        break;
      }
    }
  }
  Status s = engine_.FindTag(table, tag, &t);
  if (t == nullptr) OpenFailure(index_file, s);
  return t;
}

bool DataStore::OpenIncomes() {
  const QString file = QString(kIncomeTable) + ".DBF";
  inc5 = OpenTable(kIncomeTable, file);
  inc_f_ = {Bind(inc5, "IncAcc", file), Bind(inc5, "IncImp", file),  Bind(inc5, "IncDate", file),
           Bind(inc5, "IncDesc", file), Bind(inc5, "IncAmt", file), Bind(inc5, "FolNo", file),
           Bind(inc5, "Archive", file)};
  tag_inc_date = FindTag(inc5, "IncDate", "IncDate.Ntx");
  tag_inc_acc = FindTag(inc5, "IncAcc", "IncAcc.Ntx");
  First(inc5, tag_inc_date, "IncDate.Ntx");
  return true;
}

bool DataStore::OpenExpenses() {
  const QString file = QString(kExpenseTable) + ".DBF";
  exp5 = OpenTable(kExpenseTable, file);
  exp_f_ = {Bind(exp5, "ExpDate", file), Bind(exp5, "CheckNo", file), Bind(exp5, "AccNo", file),
           Bind(exp5, "FolNo", file),   Bind(exp5, "PayTo", file),   Bind(exp5, "Amount", file),
           Bind(exp5, "EMemo", file),   Bind(exp5, "Archive", file)};
  tag_exp_date = FindTag(exp5, "eDate", "eDate.Ntx");
  tag_exp_acc = FindTag(exp5, "eAcc", "eAcc.Ntx");
  First(exp5, tag_exp_date, "eDate.Ntx");
  return true;
}

bool DataStore::OpenExpenseAccounts() {
  const QString file = QString(kExpenseAccountTable) + ".DBF";
  acc = OpenTable(kExpenseAccountTable, file);
  acc_f_ = {Bind(acc, "AccNo", file), Bind(acc, "AcDesc", file), Bind(acc, "AcDed", file)};
  tag_acc = FindTag(acc, "AccTag", "AccTag.Ntx");
  First(acc, tag_acc, "AccTag.Ntx");
  return true;
}

bool DataStore::OpenIncomeAccounts() {
  const QString file = QString(kIncomeAccountTable) + ".DBF";
  acci = OpenTable(kIncomeAccountTable, file);
  acci_f_ = {Bind(acci, "AccNo", file), Bind(acci, "AcDesc", file), Bind(acci, "AcDed", file)};
  tag_acci = FindTag(acci, "AcciTag", "AcciTag.Ntx");
  First(acci, tag_acci, "AcciTag.Ntx");
  return true;
}

bool DataStore::OpenFolders() {
  const QString file = QString(kFolderTable) + ".DBF";
  folder = OpenTable(kFolderTable, file);
  fol_f_ = {Bind(folder, "FolNo", file), Bind(folder, "FolName", file)};
  tag_folder = FindTag(folder, "FolTag", "FolTag.Ntx");
  First(folder, tag_folder, "FolTag.Ntx");
  return true;
}

bool DataStore::OpenSettings() {
  const QString file = QString(kSettingsTable) + ".DBF";
  Status s;
  {
    EngineSettingsGuard restore(engine_);
    engine_.set_auto_open(false);
    s = engine_.Open(kSettingsTable, &kpr1, TableOptions());
  }
  if (!s.ok()) OpenFailure(file, s);
  if (!kpr1->dbf()->damage().empty()) OpenFailure(file, Status::Corruption(kpr1->dbf()->damage()));
  set_f_ = {Bind(kpr1, "UName", file), Bind(kpr1, "FyMonth", file), Bind(kpr1, "FyDay", file),
           Bind(kpr1, "FontName", file), Bind(kpr1, "FontSize", file)};
  First(kpr1, nullptr, file);
  return true;
}

void DataStore::ForgetHandles() {
  inc5 = exp5 = acc = acci = folder = kpr1 = nullptr;
  tag_inc_date = tag_inc_acc = tag_exp_date = tag_exp_acc = nullptr;
  tag_acc = tag_acci = tag_folder = nullptr;
}

Table* StoreAccess::OpenedTable(DataStore& store, const std::string& name) {
  for (const auto& t : store.engine_.tables()) {
    if (EqualNoCase(t->name(), name)) return t.get();
  }
  return nullptr;
}

void StoreAccess::MarkDeleted(DataStore& store, const std::string& table) {
  store.pack_pending_.insert(TableKey(table));
}

Status DataStore::CloseTable(Table* table) {
  Status s = engine_.Close(table);
  if (table == inc5) inc5 = nullptr, tag_inc_date = tag_inc_acc = nullptr;
  if (table == exp5) exp5 = nullptr, tag_exp_date = tag_exp_acc = nullptr;
  if (table == acc) acc = nullptr, tag_acc = nullptr;
  if (table == acci) acci = nullptr, tag_acci = nullptr;
  if (table == folder) folder = nullptr, tag_folder = nullptr;
  if (table == kpr1) kpr1 = nullptr;
  return s;
}

void DataStore::ExitOnFailure(const Status& s) {
  if (!s.ok()) engine_.Exit(s.message());
}

Status DataStore::PackTable(const char* name) {
  if (read_only_) return ReadOnlyRefusal();
  EngineSettingsGuard restore(engine_);
  engine_.set_access_mode(1);
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(engine_.Open(name, &t));
  const uint32_t before = t->RecCount();
  Status result = t->Pack();
  // Records removed renumber those after them: the journal's record
  // numbers no longer hold, so the last bulk change can no longer be undone.
  if (!result.ok() || t->RecCount() != before) EndUndo(*this);
  Status closed = engine_.Close(t);
  if (result.ok()) result = closed;
  if (result.ok()) {
    pack_pending_.erase(TableKey(name));
  }
  return result;
}

Status DataStore::CloseEvery() {
  const Status s = engine_.CloseAll();
  ForgetHandles();
  return s;
}

void DataStore::CloseAll() { ExitOnFailure(CloseEvery()); }

int DataStore::NextFolderNumber() {
  int candidate = 1;
  // Numbers below the candidate (a folder 0, or one number twice) are
  // passed over, so the result is never a number in use.
  ExitOnFailure(folders().ForEach([&] {
    const int64_t n = folder->Long(fol_f_.FolNo);
    if (n > candidate) return false;
    if (n == candidate) ++candidate;
    return true;
  }));
  return candidate;
}

// A group file that cannot be read, or that does not list each tag with its
// own index file, is as good as missing (an older version's interrupted
// rebuild could leave one listing no tags).
bool DataStore::GroupListsEveryTag(const TableIndexes& ix) {
  FileSystem* fs = engine_.fs();
  const std::string group_path = ResolvePath(fs, directory(), std::string(ix.group) + ".cgp");
  GroupFile group;
  if (!fs->Exists(group_path) || !GroupFile::Read(fs, group_path, &group).ok()) return false;
  for (const TagDef& want : ix.tags) {
    const bool listed = std::any_of(group.tags.begin(), group.tags.end(), [&](const TagDef& have) {
      return EqualNoCase(have.name, want.name) &&
             EqualNoCase(have.file, want.file);
    });
    if (!listed) return false;
  }
  return true;
}

void DataStore::RebuildIndexes(bool only_missing) {
  static const int kProgressAfter[] = {35, 45, 50, 80, 100};
  if (read_only_) ExitOnFailure(ReadOnlyRefusal());
  EngineSettingsGuard restore(engine_);
  engine_.set_auto_open(false);
  engine_.set_safety(false);
  engine_.set_access_mode(1);
  if (!only_missing) {
    ui_->ShowProgress(true, "Rebuilding Indexes");
    ui_->SetProgress(20);
  }
  int step = 0;
  for (const TableIndexes& ix : Indexes()) {
    bool rebuild = !only_missing || !GroupListsEveryTag(ix);
    for (const char* f : ix.files) {
      if (!engine_.fs()->Exists(ResolvePath(engine_.fs(), directory(), f))) rebuild = true;
    }
    if (rebuild) {
      Table* t = nullptr;
      ExitOnFailure(engine_.Open(ix.table, &t));
      ExitOnFailure(t->CreateIndex(ix.group, ix.tags, !engine_.safety()));
      if (only_missing) {
        engine_.AddNote(t->file_name() + ": index files re-created (one was missing or unlisted)");
      }
      CloseAll();
    } else {
      // Tags out of step with their table (a crash between the table's
      // last write and the stamp that vouches for its indexes) are rebuilt
      // by a writable open, and the stamp written as it closes. A table
      // that cannot be opened is left to the open routines to report.
      engine_.set_auto_open(true);
      Table* t = nullptr;
      if (engine_.Open(ix.table, &t).ok()) CloseAll();
      engine_.set_auto_open(false);
    }
    if (!only_missing) ui_->SetProgress(kProgressAfter[step]);
    ++step;
  }
  if (!only_missing) ui_->ShowProgress(false, "");
}

}  // namespace kpr
