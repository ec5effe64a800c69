#include "bulk/bulk_undo.h"

#include "data/change_journal.h"

namespace kpr {

std::optional<UndoableChange> LastBulkChange(DataStore& store) {
  const std::optional<JournalState> j = ReadJournal(store);
  if (!j || !j->finished) return std::nullopt;
  return UndoableChange{j->name, j->when, j->records + j->appended};
}

QString UndoQuestion(const UndoableChange& change) {
  return QString("Undo the %1 of %2?\n%3 records will be put back as they were before it (records "
                 "it added are deleted).\nEditing an income or expense record by hand ends the undo.")
      .arg(change.name.toLower(), change.when.toLocalTime().toString("yyyy-MM-dd HH:mm"))
      .arg(change.records);
}

Status UndoLastBulkChange(DataStore& store, long* restored) {
  Status s = UndoJournal(store, restored);
  if (s.ok()) store.PackPending = true;
  return s;
}

}  // namespace kpr
