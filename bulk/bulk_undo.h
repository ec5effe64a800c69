// Undo of the last bulk change, from the journal the change left beside the
// tables.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "data/data_store.h"

namespace kpr {

struct UndoableChange {
  QString name;        // "Rate change", "Payment import", "Archive", "De-archive"
  QDateTime when;      // when it finished
  long records = 0;    // records the undo will put back: changed and added
  long added = 0;      // of them, records the change added (the undo deletes them)
};

// The change that can be undone, if any.
std::optional<UndoableChange> LastBulkChange(DataStore& store);

// The question asked before undoing, naming the change, its date and its
// records, and saying that editing a record by hand ends the undo.
QString UndoQuestion(const UndoableChange& change);

// Puts every record the change touched back as it was (records it appended
// are removed), rebuilds the indexes of the tables it touched, and retires
// the journal. REQUIRES: no table open. *restored: records put back.
Status UndoLastBulkChange(DataStore& store, long* restored);

}  // namespace kpr
