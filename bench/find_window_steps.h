// The Find window's steps of kpr_find_bench, each run in its own process on
// the offscreen platform: the window opened (every record listed), and a
// word typed over the rows of another, timed from the last key to the
// first screen of rows painted, the pause before the search included.
#pragma once

#include <QString>
#include <string>

#include "bench/measured_run.h"

namespace kpr::bench {

class FindWindowSteps {
 public:
  explicit FindWindowSteps(std::string data_dir) : dir_(std::move(data_dir)) {}

  // From showing the window to its first rows painted; rows: records listed.
  StepOutcome Open() const;

  // `runs` times: `before` searched and shown, then `word` typed a key at a
  // time into the text field; seconds: the median from the last key to the
  // rows painted; rows: records found; detail: the fastest and slowest run.
  StepOutcome TypeWord(const QString& word, const QString& before, int runs = 5) const;

 private:
  std::string dir_;
};

}  // namespace kpr::bench
