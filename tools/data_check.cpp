/*
 * Finds problems in a data directory by reading it only: every table, index and group file is
 * opened read only, and the statement store is set read only. Run goes in a fixed order: the
 * settings table, then each table of DataStore::Indexes with its group file and each of its tags,
 * then the statement import's tables. Each problem carries the mend that clears it, and names its
 * table only for a recount. A tag's held keys are checked against keys evaluated from live
 * records, both as sorted (key, record) pairs.
 */
#include "tools/data_check.h"

#include <algorithm>
#include <memory>

#include "data/data_store.h"
#include "data/statement_tables.h"
#include "data/table_names.h"
#include "engine/dbf_table.h"
#include "engine/group_file.h"
#include "engine/key_expression.h"
#include "engine/name_match.h"
#include "engine/ntx_index.h"
#include "tools/console_ui.h"

namespace kpr {
namespace {

// Caps the missing or extra entries reported for one tag in the merge. Problems with order, stamps
// and key size do not count against it.
constexpr int kMostPerTag = 10;

// One index entry, ordered by key and then record number: ("abc", 5) before ("abc", 7) before
// ("abd", 1). The index itself is expected to be in this order.
struct Item {
  std::string key;
  uint32_t recno;
  bool operator<(const Item& o) const { return key != o.key ? key < o.key : recno < o.recno; }
  bool operator==(const Item& o) const { return key == o.key && recno == o.recno; }
};

// Collects problems in problems_ as it goes. FindDataProblems builds a new one for each directory,
// and Run hands the list out.
class Checker {
 public:
  explicit Checker(std::string dir) : dir_(std::move(dir)), fs_(FileSystem::Default()) {}

  std::vector<DataProblem> Run() {
    CheckSettings();
    for (const TableIndexes& ix : DataStore::Indexes()) CheckTable(ix);
    CheckStatementTables();
    return std::move(problems_);
  }

 private:
  // With the defaults a problem is only reported: no mend and no table.
  void Problem(std::string p, Mend mend = Mend::kNone, std::string table = "") {
    problems_.push_back({std::move(p), mend, std::move(table)});
  }
  // The statement import's tables, where the books have them: each opens
  // with its fields and holds values the import can use (read only).
  void CheckStatementTables() {
    ConsoleUi ui;
    DataStore store(dir_, &ui, fs_);
    store.set_read_only(true);
    StatementTables tables(store);
    std::vector<ImportRuleRecord> rules;
    std::vector<std::string> ids;
    std::vector<BankProfileRecord> profiles;
    // All three loads run before any status is looked at, so one failing load does not hide the
    // others' problems.
    for (const Status& s : {tables.LoadRules(&rules), tables.LoadImportedIds(&ids), tables.LoadProfiles(&profiles)}) {
      if (!s.ok()) Problem(s.message());
    }
    (void)store.CloseEvery();  // opened for reading: nothing pending
  }
  // What a tag holds or how it is kept: a rebuild of every index mends it.
  void IndexProblem(std::string p) { Problem(std::move(p), Mend::kReindex); }

  std::unique_ptr<DbfTable> OpenTable(const std::string& name) {
    const std::string path = ResolvePath(fs_, dir_, name + ".dbf");
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Open(fs_, path, /*writable=*/false, &t);
    if (!s.ok()) {
      Problem(s.message());
      return nullptr;
    }
    // The record of an append that did not finish lies past the count:
    // not in the table, and the next append writes over it.
    if (!t->warning().empty() && !t->uncounted_record()) {
      // Any other warning asks for a recount, and this is the only problem that names its table.
      Problem(t->warning(), Mend::kRecount, name);
    }
    return t;
  }

  void CheckSettings() {
    auto t = OpenTable(kSettingsTable);
    if (t && t->record_count() < 1) Problem(t->path() + ": the settings table holds no record");
  }

  void CheckTable(const TableIndexes& ix) {
    auto table = OpenTable(ix.table);
    if (!table) return;
    // When the group file is missing or does not read, the tags are still checked with no group,
    // so their own problems show too.
    const std::string group_path = ResolvePath(fs_, dir_, std::string(ix.group) + ".cgp");
    GroupFile group;
    bool have_group = false;
    if (!fs_->Exists(group_path)) {
      Problem(group_path + ": group file missing", Mend::kRepair);
    } else {
      Status s = GroupFile::Read(fs_, group_path, &group);
      if (!s.ok()) {
        Problem(s.message(), Mend::kRepair);
      } else {
        have_group = true;
        CheckStamp(group_path, group, table->path());
      }
    }
    for (const TagDef& def : ix.tags) CheckTag(*table, def, have_group ? &group : nullptr);
  }

  void CheckStamp(const std::string& group_path, const GroupFile& g, const std::string& table_path) {
    uint64_t size = 0;
    int64_t mtime = 0;
    std::unique_ptr<File> f;
    // A size or time that cannot be read stays 0 and shows as out of step.
    if (fs_->Open(table_path, OpenMode::kReadOnly, &f).ok()) (void)f->Size(&size);
    (void)fs_->ModTime(table_path, &mtime);
    // An unclean close is reported alone; the size and time are compared only for a group file
    // that was closed cleanly.
    if (g.open_for_writing) {
      Problem(group_path + ": stale stamp (the table was not closed cleanly)", Mend::kRepair);
    } else if (g.table_size != size || g.table_mtime != mtime) {
      Problem(group_path + ": stale stamp (the table changed after its indexes were written)",
              Mend::kRepair);
    }
  }

  // Runs its steps in order, and most failures end the tag's check: listing in the group, the
  // file, opening, the group entry's version and stamp, the key expression, the key size, Verify,
  // then the key comparison. Problems with the listing or the stamp do not stop it.
  void CheckTag(DbfTable& table, const TagDef& def, const GroupFile* group) {
    const std::string path = ResolvePath(fs_, dir_, def.file);
    const std::string tag = BaseName(path);
    if (group != nullptr) {
      auto it = std::find_if(group->tags.begin(), group->tags.end(), [&](const TagDef& t) {
        return EqualNoCase(t.name, def.name);
      });
      if (it == group->tags.end()) Problem(tag + ": not listed in its group file", Mend::kRepair);
    }
    if (!fs_->Exists(path)) {
      Problem(path + ": index file missing", Mend::kRepair);
      return;
    }
    std::unique_ptr<NtxIndex> index;
    Status s = NtxIndex::Open(fs_, path, /*writable=*/false, &index);
    if (!s.ok()) {
      IndexProblem(s.message());
      return;
    }
    if (group != nullptr) {
      for (const TagDef& t : group->tags) {
        if (!EqualNoCase(t.name, def.name)) continue;
        if (t.version != index->version()) {
          Problem(path + ": stale stamp (index version " + std::to_string(index->version()) +
                      ", group file expects " + std::to_string(t.version) + ")",
                  Mend::kRepair);
        }
        uint64_t size = 0;
        int64_t mtime = 0;
        std::unique_ptr<File> f;
        if (fs_->Open(path, OpenMode::kReadOnly, &f).ok()) (void)f->Size(&size);
        (void)fs_->ModTime(path, &mtime);
        // For a group entry whose index_mtime is 0, the size and time are not compared.
        if (t.index_mtime != 0 && (t.index_size != size || t.index_mtime != mtime)) {
          Problem(path + ": stale stamp (the index file changed after its group file was written)",
                  Mend::kRepair);
        }
      }
    }
    KeyExpression expr;
    s = KeyExpression::Parse(def.expression, table.fields(), &expr);
    if (!s.ok()) {
      Problem(table.path() + ": " + s.message());
      return;
    }
    // Keys of another width cannot match any evaluated key, so the comparison is skipped instead
    // of reporting every record.
    if (index->key_size() != expr.key_size()) {
      IndexProblem(path + ": key size " + std::to_string(index->key_size()) + ", expected " +
              std::to_string(expr.key_size()));
      return;
    }
    NtxKeyList held(index->key_size());
    s = index->Verify(&held);
    if (!s.ok()) {
      IndexProblem(s.message());
      return;
    }
    std::vector<Item> want;
    // Indexed by record number from 1 to record_count, with slot 0 unused. A '*' in a record's
    // first byte marks it deleted, and a deleted record gives no wanted key.
    std::vector<bool> deleted(table.record_count() + 1, false);
    std::string key;
    s = table.Scan([&](uint32_t recno, const char* rec) {
      deleted[recno] = rec[0] == '*';
      if (rec[0] == '*') return true;
      key.clear();
      expr.Evaluate(rec, &key);
      want.push_back({key, recno});
      return true;
    });
    if (!s.ok()) {
      Problem(s.message());
      return;
    }
    std::sort(want.begin(), want.end());
    std::vector<Item> have;
    have.reserve(held.size());
    for (size_t i = 0; i < held.size(); ++i) have.push_back({std::string(held.key(i)), held.recno(i)});
    // Checked in the index's own order before sorting. Only the first break is reported, counting
    // from 1: have[2] < have[1] is item 3.
    for (size_t i = 1; i < have.size(); ++i) {
      if (have[i] < have[i - 1]) {
        IndexProblem(path + ": keys out of order at item " + std::to_string(i + 1));
        break;
      }
    }
    std::sort(have.begin(), have.end());
    int reported = 0;
    size_t a = 0, b = 0;
    // Merges the two sorted lists. Equal pairs step both; a smaller wanted pair is a live record
    // the index lacks; a smaller held pair is an extra entry. One record held under a wrong key
    // gives two reports: with want ("b", 4) and have ("a", 4), record 4 is first reported under
    // 'a', then reported missing.
    while ((a < want.size() || b < have.size()) && reported < kMostPerTag) {
      if (b == have.size() || (a < want.size() && want[a] < have[b])) {
        IndexProblem(path + ": live record " + std::to_string(want[a].recno) + " (key '" +
                     want[a].key + "') is missing");
        ++a, ++reported;
      } else if (a == want.size() || have[b] < want[a]) {
        const uint32_t r = have[b].recno;
        // An extra entry is named by its record: deleted, outside the table, or live but held
        // under a key its expression does not give.
        if (r >= 1 && r < deleted.size() && deleted[r]) {
          IndexProblem(path + ": holds deleted record " + std::to_string(r));
        } else if (r < 1 || r >= deleted.size()) {
          IndexProblem(path + ": holds record " + std::to_string(r) +
                       ", which the table does not have");
        } else {
          IndexProblem(path + ": holds record " + std::to_string(r) + " under the wrong key '" +
                       have[b].key + "'");
        }
        ++b, ++reported;
      } else {
        ++a, ++b;
      }
    }
  }

  std::string dir_;
  FileSystem* fs_;
  std::vector<DataProblem> problems_;
};

}  // namespace

std::vector<DataProblem> FindDataProblems(const std::string& dir) { return Checker(dir).Run(); }

// Keeps only the texts, in the order they were found, and drops the mends.
std::vector<std::string> CheckDataDirectory(const std::string& dir) {
  std::vector<std::string> texts;
  for (DataProblem& p : FindDataProblems(dir)) texts.push_back(std::move(p.text));
  return texts;
}

}  // namespace kpr
