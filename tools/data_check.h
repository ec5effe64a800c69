// A read-only check of a data directory: every table readable, every index
// tag holding exactly the live records of its table in key order, every group
// file's stamp in step with its table. It never repairs anything.
#pragma once

#include <string>
#include <vector>

namespace kpr {

// What mends a disagreement: the mending of the program's start (kprdata
// check --repair: missing index files, tags out of step with their table),
// a rebuild of every index (kprdata reindex), the deliberate recount of a
// table's header (kprdata recount), or none that a tool can make.
enum class Mend { kNone, kRepair, kReindex, kRecount };

struct DataProblem {
  std::string text;   // one sentence, naming the file
  Mend mend = Mend::kNone;
  std::string table;  // kRecount: the table ("INC5")
};

// The disagreements found (empty: all agree).
std::vector<DataProblem> FindDataProblems(const std::string& dir);

// Their sentences alone.
std::vector<std::string> CheckDataDirectory(const std::string& dir);

}  // namespace kpr
