/*
 * Times the record search and a bare pass over both entry tables. Search builds a RecordSearch on
 * the data directory and runs it through Median several times. It then folds the rows found into a
 * count and an order-sensitive hash, and reports the route each table was read by. Floor opens a
 * read-only DataStore and scans both entry tables, only counting records, to show what reading
 * alone costs.
 */
#include "bench/find_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "data/data_store.h"
#include "data/entry_scan.h"
#include "data/record_search.h"
#include "tools/console_ui.h"

namespace kpr::bench {
namespace {

// Runs body `runs` times; the median's seconds, and "fastest-slowest".
double Median(int runs, const std::function<void()>& body, std::string* spread) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Sorted so that front and back hold the fastest and slowest run and index size/2 the median:
  // with 5 runs that is index 2, the third of five.
  std::sort(seconds.begin(), seconds.end());
  char text[64];
  std::snprintf(text, sizeof text, "runs %.4f-%.4f s", seconds.front(), seconds.back());
  *spread = text;
  return seconds[seconds.size() / 2];
}

const char* RouteName(RecordSearch::Route route) {
  switch (route) {
    case RecordSearch::Route::kNotSearched: return "-";
    case RecordSearch::Route::kRecordOrder: return "record order";
    case RecordSearch::Route::kDateTag: return "date tag";
    case RecordSearch::Route::kAccountTag: return "account tag";
  }
  return "?";
}

}  // namespace

StepOutcome FindSteps::Search(const FindCriteria& criteria, bool use_tags, int runs) const {
  StepOutcome out;
  RecordSearch search(dir_, FileSystem::Default());
  search.set_use_tags(use_tags);
  FoundRecords found;
  Status failed;
  std::string spread;
  out.seconds = Median(runs, [&] {
    const Status s = search.Run(criteria, nullptr, &found);
    // Only a failing status is kept, so one failed run among the repeats makes the step report
    // that error and no rows.
    if (!s.ok()) failed = s;
  }, &spread);
  if (!failed.ok()) {
    out.error = failed.message();
    return out;
  }
  out.rows = found.size();
  uint64_t h = 1469598103934665603ULL;
  for (size_t row = 0; row < found.size(); ++row) {
    const FoundRecord r = found.at(row);
    // Each row puts its kind in the high 32 bits and its record number in the low ones before the
    // multiply, so the hash changes if a row is missing, added or moved.
    h = (h ^ (static_cast<uint64_t>(r.kind) << 32 | r.recno)) * 1099511628211ULL;
  }
  out.checksum = h;
  out.detail = std::string("incomes: ") + RouteName(search.route(EntryKind::kIncome)) +
               ", expenses: " + RouteName(search.route(EntryKind::kExpense)) + "; " + spread;
  return out;
}

StepOutcome FindSteps::Floor(int runs) const {
  StepOutcome out;
  std::string spread;
  out.seconds = Median(runs, [&] {
    ConsoleUi ui;
    DataStore store(dir_, &ui);
    store.set_read_only(true);
    store.OpenIncomes();
    store.OpenExpenses();
    uint64_t live = 0;
    for (const bool income : {true, false}) {
      const Status s = ScanEntryRecords(
          store, income, nullptr, [&](const ScannedRecord&) { return ++live != 0; }, [](int) {});
      if (!s.ok()) out.error = s.message();
    }
    store.CloseAll();
    out.rows = live;
  }, &spread);
  out.detail = spread;
  return out;
}

}  // namespace kpr::bench
