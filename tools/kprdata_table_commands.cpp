#include "tools/kprdata_table_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/store_access.h"
#include "engine/dbf_table.h"
#include "maint/pack_tables.h"
#include "engine/engine.h"
#include "maint/file_swap.h"
#include "tools/data_check.h"
#include "tools/generated_data.h"
#include "tools/kprdata_command_line.h"
#include "tools/sample_data.h"

namespace kpr::kprdata {
namespace {

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void PrintNotes(const DataStore& store) {
  for (const auto& note : store.notes()) std::fprintf(stderr, "kprdata: %s\n", note.c_str());
}

// Inspection: the table is opened for reading only, so nothing is mended
// or rebuilt; what the engine found is said on stderr.
int Dump(DataStore& store, const std::string& name, const std::map<std::string, std::string>& o) {
  Engine& engine = StoreAccess::engine(store);
  OpenOptions read_only;
  read_only.read_only = true;
  Table* t = nullptr;
  Check(engine.Open(name, &t, read_only));
  PrintNotes(store);
  auto tag = o.find("tag");
  if (tag != o.end()) {
    Tag* g = t->FindTag(tag->second);
    if (g == nullptr && !t->index_problem().empty()) {
      throw Failure(t->file_name() + ": index tag " + tag->second +
                    " cannot be used: " + t->index_problem() + "; run kprdata reindex");
    }
    if (g == nullptr) throw Failure(t->file_name() + ": no index tag named " + tag->second);
    t->SelectTag(g);
  }
  std::string line = "recno\tdeleted";
  for (const auto& f : t->fields()) line += "\t" + f.name;
  std::printf("%s\n", line.c_str());
  for (Positioned p = t->Top();; p = t->Skip(1)) {
    Check(p.status());
    if (p.result() == Table::kEndOfFile) break;
    line = std::to_string(t->RecNo()) + "\t" + (t->Deleted() ? "*" : "");
    for (size_t i = 0; i < t->fields().size(); ++i) line += "\t" + Trim(t->Text(static_cast<int>(i)));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

// The program's pack: a table that cannot be opened or packed is left as it
// was and said, the others are packed; any failure makes the exit status 1.
int Pack(DataStore& store) {
  store.RebuildIndexes(true);
  const std::vector<std::string> failures = PackEachTable(store);
  PrintNotes(store);
  if (failures.empty()) return 0;
  std::string all;
  for (const std::string& f : failures) all += (all.empty() ? "" : "; ") + f;
  throw Failure("some tables could not be packed; they are unchanged: " + all);
}

// kprdata recount DIR TABLE: the deliberate mending of a record count that
// disagrees with the file (see DbfTable::Recount).
int Recount(DataStore& store, const std::string& name) {
  std::string file = name;
  if (BaseName(file).find('.') == std::string::npos) file += ".dbf";
  const std::string path = ResolvePath(FileSystem::Default(), store.directory(), file);
  std::string done;
  Check(DbfTable::Recount(FileSystem::Default(), path, &done));
  std::printf("%s\n", done.c_str());
  return 0;
}

}  // namespace

int CreateCommand(const std::vector<std::string>& args, UiServices* ui) {
  if (args.size() != 2) throw UsageError("create takes only DIR");
  const std::string& dir = args[1];
  Check(CreateEmptyTables(FileSystem::Default(), dir));
  DataStore store(dir, ui);
  store.RebuildIndexes(false);
  return 0;
}

int SampleCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("sample takes only DIR");
  Check(WriteSampleData(args[1]));
  return 0;
}

int GenerateCommand(const std::vector<std::string>& args) {
  // "generate DIR N": N incomes and N expenses.
  const bool count = args.size() > 2 && args[2].rfind("--", 0) != 0;
  auto o = Options(args, count ? 3 : 2);
  if (count) {
    if (o.count("incomes") || o.count("expenses")) {
      throw UsageError("generate takes a count N or --incomes and --expenses, not both");
    }
    o["incomes"] = o["expenses"] = args[2];
  }
  for (const auto& [k, v] : o) {
    static const char* known[] = {"incomes", "expenses", "accounts", "folders", "years",
                                  "deleted", "seed",     "payments"};
    if (std::find_if(std::begin(known), std::end(known),
                     [&](const char* n) { return k == n; }) == std::end(known)) {
      throw UsageError("unknown option --" + k);
    }
  }
  GenerateOptions g;
  g.incomes = Number(o, "incomes", 0);
  g.expenses = Number(o, "expenses", 0);
  g.accounts = static_cast<int>(Number(o, "accounts", 40));
  g.folders = static_cast<int>(Number(o, "folders", 8));
  g.years = static_cast<int>(Number(o, "years", 3));
  g.seed = Number(o, "seed", 1);
  g.payments = Number(o, "payments", 0);
  if (o.count("deleted")) {
    char* end = nullptr;
    g.deleted = std::strtod(o.at("deleted").c_str(), &end);
    if (*end != '\0' || g.deleted < 0 || g.deleted > 1) {
      throw UsageError("--deleted needs a fraction from 0 to 1");
    }
  }
  Check(WriteGeneratedData(args[1], g));
  return 0;
}

int DumpCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw UsageError("dump needs DIR and TABLE");
  NeedTables(store);
  return Dump(store, args[2], Options(args, 3));
}

// Exit status 1 when anything disagrees, each disagreement on a line of
// its own; --repair first rolls back a bulk change that did not finish.
int CheckCommand(DataStore& store, const std::vector<std::string>& args) {
  const std::string& dir = args[1];
  const bool repair = args.size() == 3 && args[2] == "--repair";
  if (args.size() != 2 && !repair) throw UsageError("check takes DIR and --repair");
  NeedTables(store);
  if (repair) {
    std::string what;
    Check(RecoverUnfinishedChange(store, &what));
    if (!what.empty()) std::printf("%s\n", what.c_str());
    // Indexes a crash left out of step are rebuilt, as the program's
    // start rebuilds them.
    store.RebuildIndexes(true);
  }
  auto problems = CheckDataDirectory(dir);
  if (const Status journal = VerifyJournal(store); !journal.ok()) {
    problems.push_back(journal.message() + " (kprdata check --repair sets it aside and says which "
                                           "records may be half-changed)");
  } else if (auto j = ReadJournal(store); j && !j->finished) {
    problems.push_back(JoinPath(dir, ChangeJournal::kFileName) + ": a " + j->name.toStdString() +
                       " that did not finish (kprdata check --repair rolls it back)");
  }
  if (FileSystem::Default()->Exists(JoinPath(dir, kReplaceListName))) {
    problems.push_back(JoinPath(dir, kReplaceListName) +
                       ": a restore or upgrade that did not finish (kprdata check --repair "
                       "completes it)");
  }
  for (const auto& p : problems) std::printf("%s\n", p.c_str());
  if (!problems.empty()) return 1;
  std::printf("%s: tables and indexes agree\n", dir.c_str());
  return 0;
}

int ReindexCommand(DataStore& store) {
  NeedTables(store);
  store.RebuildIndexes(false);
  return 0;
}

int PackCommand(DataStore& store) {
  PrepareForChange(store);
  return Pack(store);
}

int RecountCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("recount needs DIR and TABLE");
  return Recount(store, args[2]);
}

}  // namespace kpr::kprdata
