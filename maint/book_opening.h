// Opening the books of a data directory: what the program's start and
// every kprdata command do before they read or change the tables, in one
// order (see OpenBooks).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "engine/status.h"

namespace kpr {

// What the caller will do with the books.
enum class BookUse {
  kInspect,  // only looks (kprdata dump, check): nothing is written, no lock
             // is taken, nothing is mended; the store is used read-only
  kRead,     // reads (the program, a report, a backup): what a crash left
             // is mended first where the directory can be written
  kWrite,    // changes the books: a directory that cannot be written is
             // refused before anything is done
};

struct BookOpening {
  BookUse use = BookUse::kRead;
  // kWrite: named in the refusal of a read-only directory ("pack").
  std::string command;
  // What is mended in a directory that can be written: nothing for a
  // command that makes new books; only an unfinished replacement for one
  // that mends a table header itself (kprdata recount: a header that
  // disagrees with its file stops a rollback and a rebuild).
  enum class Mend { kNothing, kReplacement, kEverything };
  Mend mend = Mend::kEverything;
  bool need_tables = true;
  // The lock is taken in a read-only directory too (it creates no file):
  // nothing writes the books while the program shows them.
  bool lock_read_only = false;
  // Books in a read-only directory that would have to be mended before
  // use are refused rather than shown half mended (the program, a
  // report). Inspecting never refuses: it is how such books are looked at.
  bool refuse_unmended_read_only = false;
  // A replacement list that cannot be trusted is set aside and its side
  // files named, instead of keeping everyone out (kprdata check --repair).
  bool set_aside_damaged_list = false;
};

// Where an opening stopped.
enum class BookStep { kNone, kReadOnly, kLock, kReplacement, kTables, kRepairNeeded, kRollback };

struct OpenedBooks {
  // The store was set read-only: the directory cannot be written, or the
  // caller only inspects.
  bool read_only = false;
  // What was done, "" or a sentence each: the unfinished replacement
  // completed (or its damaged list set aside), the bulk change rolled back
  // (or its damaged journal set aside); and the tables whose index files
  // were re-created or rebuilt, as the data store noted them.
  std::string replaced;
  std::string rolled_back;
  std::vector<std::string> reindexed;
  // Read-only (refuse_unmended_read_only): the first thing the books would
  // need written before use.
  std::optional<DataStore::RepairNeeded> repair_needed;
  BookStep failed = BookStep::kNone;
};

// Opens the books of the store's directory for `how`, in this order:
//  1. whether the directory can be written: it decides whether anything
//     may be mended, so it comes before any repair (a repair half done in
//     a directory that refuses writes would be worse than none);
//  2. the directory lock, before anything writes the books;
//  3. an unfinished file replacement (restore, upgrade) is completed: the
//     tables must be whole before anything reads them;
//  4. the tables must all be there;
//  5. an unfinished bulk change is rolled back (its before-images are of
//     the tables now in place);
//  6. missing index files and tags out of step are rebuilt, from the
//     tables as they finally stand.
// Read-only or inspecting, 3, 5 and 6 are never done (only found, for
// refuse_unmended_read_only), and inspecting skips 1 and 2 as well. A
// failure names the directory or file and *opened says at which step; a
// table that cannot be opened for its rebuild ends the program through the
// store's fatal path, as the open routines do.
[[nodiscard]] Status OpenBooks(DataStore& store, const BookOpening& how, OpenedBooks* opened);

}  // namespace kpr
