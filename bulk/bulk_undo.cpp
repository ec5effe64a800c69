#include "bulk/bulk_undo.h"

#include "data/change_journal.h"
#include "text/locale_formats.h"

namespace kpr {

std::optional<UndoableChange> LastBulkChange(DataStore& store) {
  const std::optional<JournalState> j = ReadJournal(store);
  if (!j || !j->finished) return std::nullopt;
  return UndoableChange{j->name, j->when, j->records + j->appended, j->appended};
}

namespace {

QString Records(long n) { return n == 1 ? QString("1 record") : QString("%1 records").arg(n); }

}  // namespace

// Counts only what the undo writes: the records the change wrote (an
// archive's count of its range also holds records that were marked already
// and were left alone), and the records it added, when it added any.
QString UndoQuestion(const UndoableChange& change) {
  const QDateTime when = change.when.toLocalTime();
  const long changed = change.records - change.added;
  QString what;
  if (changed > 0) {
    what = Records(changed) + (changed == 1 ? " it changed is" : " it changed are") +
           " put back as " + (changed == 1 ? "it was" : "they were") + " before it";
  }
  if (change.added > 0) {
    what += (what.isEmpty() ? "" : ", and the ") + Records(change.added) + " it added " +
            (change.added == 1 ? "is" : "are") + " deleted";
  }
  return QString("Undo the %1 of %2 at %3?\n%4.\nEditing an income or expense record by hand ends "
                 "the undo.")
      .arg(change.name.toLower(), LocaleFormats::DateToText(when.date()),
           when.time().toString("HH:mm"), what.left(1).toUpper() + what.mid(1));
}

Status UndoLastBulkChange(DataStore& store, long* restored) {
  return UndoJournal(store, restored);
}

}  // namespace kpr
