// What lies beneath the data store's public face, for the data layer's own
// parts that work there (record tables, the change journal and its
// rollback) and for tests that check the engine's view of the books.
// Features never include this: they use the store and its record tables.
#pragma once

#include <string>

#include "data/data_store.h"
#include "engine/engine.h"

namespace kpr {

class StoreAccess {
 public:
  static Engine& engine(DataStore& store) { return store.engine_; }
  // The engine's table of that name, nullptr when it is not open.
  static Table* OpenedTable(DataStore& store, const std::string& name);
  static DataStore::JournalMarks& journal_marks(DataStore& store) { return store.journal_marks_; }
  // Records of `table` were marked deleted: the program packs it at exit.
  static void MarkDeleted(DataStore& store, const std::string& table);
};

}  // namespace kpr
