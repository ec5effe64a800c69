// The steps of kpr_find_bench, each run in its own process: the search of
// the Find window and kprdata find (RecordSearch) with some criteria, read
// through the tags where they cut the work or always in record order, and
// the floor: one pass over both tables that tests nothing.
#pragma once

#include <string>

#include "bench/measured_run.h"
#include "data/find_criteria.h"

namespace kpr::bench {

class FindSteps {
 public:
  explicit FindSteps(std::string data_dir) : dir_(std::move(data_dir)) {}

  // The search, run `runs` times in a row (the tables in the system's
  // cache after the first); seconds: the median run, from opening the
  // tables to the rows found; rows: records found; checksum: a hash of
  // their tables and record numbers in order; detail: how each table was
  // read, and the fastest and slowest run.
  StepOutcome Search(const FindCriteria& criteria, bool use_tags, int runs = 5) const;

  // Both tables opened and read once in record order, every live record
  // handed over and nothing tested (the median of `runs`); rows: live
  // records.
  StepOutcome Floor(int runs = 5) const;

 private:
  std::string dir_;
};

}  // namespace kpr::bench
