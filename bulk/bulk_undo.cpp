#include "bulk/bulk_undo.h"

#include "data/change_journal.h"
#include "text/locale_formats.h"

namespace kpr {

std::optional<UndoableChange> LastBulkChange(DataStore& store) {
  const std::optional<JournalState> j = ReadJournal(store);
  if (!j || !j->finished) return std::nullopt;
  return UndoableChange{j->name, j->when, j->records + j->appended};
}

QString UndoQuestion(const UndoableChange& change) {
  const QDateTime when = change.when.toLocalTime();
  const QString records = change.records == 1
                              ? QString("1 record will be put back")
                              : QString("%1 records will be put back").arg(change.records);
  return QString("Undo the %1 of %2 at %3?\n%4 as it was before the change (records it added are "
                 "deleted).\nEditing an income or expense record by hand ends the undo.")
      .arg(change.name.toLower(), LocaleFormats::DateToText(when.date()),
           when.time().toString("HH:mm"), records);
}

Status UndoLastBulkChange(DataStore& store, long* restored) {
  Status s = UndoJournal(store, restored);
  if (s.ok()) store.PackPending = true;
  return s;
}

}  // namespace kpr
