// The search of the income and expense records: what the Find window and
// `kprdata find` both run. Each table searched is read once in record
// order, as the reports read it, or, where the criteria name few records
// of a large table by the keys of its date or account tag, only those
// records, still in record order; either finds the very same records.
//
// A search opens the books itself, read-only, through a data store of its
// own on the directory: it shares nothing with the store it was made from,
// so it may run on a worker thread while that store waits between two
// user actions. It writes nothing; REQUIRES: nothing writes the books
// while it runs (the window stops its search before it saves a record).
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "data/find_criteria.h"
#include "data/found_records.h"
#include "engine/file.h"
#include "engine/status.h"

namespace kpr {

class DataStore;

// Called as a search goes on with its position (0..100), at most once per
// position; false stops the search. Called on the thread that runs it.
using FindStep = std::function<bool(int position)>;

class RecordSearch {
 public:
  // How a table was read.
  enum class Route : uint8_t {
    kNotSearched,  // the criteria cannot find its records
    kRecordOrder,  // every record, in record order
    kDateTag,      // those in the date tag's range of the dates asked for
    kAccountTag,   // those in the account tag's range of the account (and dates)
  };

  // The books of store's data directory, as its file system reaches them.
  explicit RecordSearch(const DataStore& store);
  RecordSearch(std::string directory, FileSystem* fs);

  // Whether the tags may be used where they cut the work (the default);
  // off, every table searched is read whole (for comparing the two).
  void set_use_tags(bool use) { use_tags_ = use; }

  // Fills *found with the records the criteria find, in order of table
  // (incomes first) and record number, never a record marked deleted. The
  // two tables are read at once, the expenses on a thread of the search's
  // own; step is asked only on the calling thread. A step that answers
  // false stops the search with the rows found so far in either table
  // (found->complete() false) and OK. Criteria that contradict themselves
  // are InvalidArgument (CheckCriteria), and books that cannot be read fail
  // with a message naming the file; *found then holds no rows.
  [[nodiscard]] Status Run(const FindCriteria& criteria, const FindStep& step, FoundRecords* found);

  // How the last Run read each table, and how many of its records (the
  // whole table, or those of the tag's range).
  Route route(EntryKind kind) const { return routes_[kind == EntryKind::kIncome ? 0 : 1]; }
  size_t records_read(EntryKind kind) const { return read_[kind == EntryKind::kIncome ? 0 : 1]; }

 private:
  // One table searched through a store of its own (so that two can be
  // searched at once), its record count put in *records once it is open.
  Status SearchTable(EntryKind kind, const FindCriteria& criteria, const std::atomic<bool>& stopped,
                     const std::function<void(int)>& progress, std::atomic<long>* records,
                     FoundRecords* found, bool* cut);
  // One table's records into *found; stops at the first record after
  // `stopped` turned true, setting *cut.
  Status Search(DataStore& store, EntryKind kind, const FindCriteria& criteria,
                const std::atomic<bool>& stopped, const std::function<void(int)>& progress,
                FoundRecords* found, bool* cut);

  std::string directory_;
  FileSystem* fs_;
  bool use_tags_ = true;
  Route routes_[2] = {Route::kNotSearched, Route::kNotSearched};
  size_t read_[2] = {0, 0};
};

}  // namespace kpr
