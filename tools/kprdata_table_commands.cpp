/*
 * Carries out the table commands declared in the header: each public function checks the shape of
 * args, then hands the work to a helper in the anonymous namespace or to a library call such as
 * CreateEmptyTables, PackEachTable, FindDataProblems or DbfTable::Recount. Status results are
 * passed to Check. Bad command lines throw UsageError, and refused work throws Failure. Dump
 * streams one table as TSV through a RecordVisitor whose callbacks come in the order opened,
 * fields, then record. CheckCommand gathers every disagreement before printing any, so its exit
 * status reflects them all.
 */
#include "tools/kprdata_table_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/record_listing.h"
#include "engine/dbf_table.h"
#include "maint/file_swap.h"
#include "maint/pack_tables.h"
#include "tools/data_check.h"
#include "tools/generated_data.h"
#include "tools/kprdata_command_line.h"
#include "tools/sample_data.h"

namespace kpr::kprdata {
namespace {

// Strips spaces only, not tabs, from both ends; an empty or all-space field gives "". For example
// "  ab " has a=2 and last=3, so substr(2, 2) is "ab".
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Each note the store collected goes to stderr with the "kprdata: " prefix, one per line.
void PrintNotes(const DataStore& store) {
  for (const auto& note : store.notes()) std::fprintf(stderr, "kprdata: %s\n", note.c_str());
}

// Inspection: the table is opened for reading only, so nothing is mended
// or rebuilt; what opening it found is said on stderr.
int Dump(DataStore& store, const std::string& name, const std::map<std::string, std::string>& o) {
  const auto tag = o.find("tag");
  // True only after the table has opened and before its field names arrive, so a corruption
  // reported in that window is blamed on the chosen tag rather than on the table.
  bool choosing_order = false;
  RecordVisitor visit;
  visit.opened = [&](const std::vector<std::string>& notes) {
    for (const auto& note : notes) std::fprintf(stderr, "kprdata: %s\n", note.c_str());
    choosing_order = true;
  };
  visit.fields = [&](const std::vector<std::string>& names) {
    choosing_order = false;
    std::string line = "recno\tdeleted";
    for (const auto& n : names) line += "\t" + n;
    std::printf("%s\n", line.c_str());
  };
  // Each row is recno, then "*" or nothing for the deleted mark, then every field trimmed. It is
  // written with fwrite, so its bytes go out as they are and are not read as a printf format.
  visit.record = [](uint32_t recno, bool deleted, const std::vector<std::string>& texts) {
    std::string line = std::to_string(recno) + "\t" + (deleted ? "*" : "");
    for (const auto& t : texts) line += "\t" + Trim(t);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  // When --tag is absent an empty tag is passed.
  const Status s = VisitRecords(store, name, tag == o.end() ? "" : tag->second, visit);
  // A tag its group file lists but that cannot be opened is mended by a
  // rebuild.
  if (choosing_order && s.IsCorruption()) throw Failure(s.message() + "; run kprdata reindex");
  // Every other failure, and a corruption that was not in the tag window, goes to Check.
  Check(s);
  return 0;
}

// The program's pack: a table that cannot be opened or packed is left as it
// was and said, the others are packed; any failure makes the exit status 1.
int Pack(DataStore& store) {
  const std::vector<std::string> failures = PackEachTable(store);
  // Notes are printed before the throw, so what was said about the tables that did pack still
  // reaches stderr.
  PrintNotes(store);
  if (failures.empty()) return 0;
  std::string all;
  // Failures are joined with "; ", so "a" and "b" become "a; b".
  for (const std::string& f : failures) all += (all.empty() ? "" : "; ") + f;
  throw Failure("some tables could not be packed; they are unchanged: " + all);
}

// kprdata recount DIR TABLE: the deliberate mending of a record count that
// disagrees with the file (see DbfTable::Recount).
int Recount(DataStore& store, const std::string& name) {
  std::string file = name;
  // Only a base name without a dot gets ".dbf": "income" becomes "income.dbf", while "income.old"
  // is kept. A dot in the directory part does not count.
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
  // The store is opened only after the empty tables exist, and its indexes are then built over
  // them.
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
  // Every option name is checked against the known list, so a misspelt one is refused before
  // anything is written.
  for (const auto& [k, v] : o) {
    static const char* known[] = {"incomes", "expenses", "accounts", "folders", "years",
                                  "deleted", "seed",     "payments"};
    if (std::find_if(std::begin(known), std::end(known),
                     [&](const char* n) { return k == n; }) == std::end(known)) {
      throw UsageError("unknown option --" + k);
    }
  }
  // Defaults when an option is absent: no incomes, expenses or payments, 40 accounts, 8 folders, 3
  // years and seed 1.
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
    // Trailing text such as "0.5x" leaves end not at '\0' and is refused. Both 0 and 1 are
    // allowed.
    if (*end != '\0' || g.deleted < 0 || g.deleted > 1) {
      throw UsageError("--deleted needs a fraction from 0 to 1");
    }
  }
  Check(WriteGeneratedData(args[1], g));
  return 0;
}

int DumpCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw UsageError("dump needs DIR and TABLE");
  // Options are read from after TABLE.
  return Dump(store, args[2], Options(args, 3));
}

// Exit status 1 when anything disagrees, each disagreement on a line of
// its own with the command that mends it. --repair has mended first what
// the program's start mends (in Run: the books opened for writing).
int CheckCommand(DataStore& store, const std::vector<std::string>& args) {
  const std::string& dir = args[1];
  // Only the exact form "check DIR --repair" turns repair on. Any other third word, or more words,
  // is a usage error.
  const bool repair = args.size() == 3 && args[2] == "--repair";
  if (args.size() != 2 && !repair) throw UsageError("check takes DIR and --repair");
  std::vector<std::string> problems;
  // Each problem found gets the command that mends it appended, chosen by its Mend kind.
  for (const DataProblem& p : FindDataProblems(dir)) {
    switch (p.mend) {
      case Mend::kNone:
        problems.push_back(p.text);
        break;
      case Mend::kRepair:
        problems.push_back(p.text + "; run kprdata check " + dir + " --repair");
        break;
      case Mend::kReindex:
        problems.push_back(p.text + "; run kprdata reindex " + dir);
        break;
      case Mend::kRecount:
        problems.push_back(p.text + "; run kprdata recount " + dir + " " + p.table);
        break;
    }
  }
  // An unfinished journal is reported only when the journal itself verifies. A journal that fails
  // to verify is reported instead.
  if (const Status journal = VerifyJournal(store); !journal.ok()) {
    problems.push_back(journal.message() + "; run kprdata check " + dir +
                       " --repair (it sets the journal aside and says which records may be "
                       "half-changed)");
  } else if (auto j = ReadJournal(store); j && !j->finished) {
    problems.push_back(JoinPath(dir, ChangeJournal::kFileName) + ": a " + j->name.toStdString() +
                       " that did not finish; run kprdata check " + dir +
                       " --repair (it rolls it back)");
  }
  // The replace list existing at all means a restore or upgrade stopped partway.
  if (FileSystem::Default()->Exists(JoinPath(dir, kReplaceListName))) {
    problems.push_back(JoinPath(dir, kReplaceListName) +
                       ": a restore or upgrade that did not finish; run kprdata check " + dir +
                       " --repair (it completes it)");
  }
  // All problems go to stdout, one per line, before the status is chosen.
  for (const auto& p : problems) std::printf("%s\n", p.c_str());
  if (!problems.empty()) return 1;
  std::printf("%s: tables and indexes agree\n", dir.c_str());
  return 0;
}

int ReindexCommand(DataStore& store) {
  store.RebuildIndexes(false);
  return 0;
}

int PackCommand(DataStore& store) { return Pack(store); }

int RecountCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("recount needs DIR and TABLE");
  return Recount(store, args[2]);
}

}  // namespace kpr::kprdata
