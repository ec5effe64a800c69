// Steps the bulk changes share: going to a remembered record, turning an
// engine failure into a status, undoing a half-done change.
#pragma once

#include <QDate>
#include <QDateTime>
#include <cstdint>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "text/date_text.h"  // DateNumber

namespace kpr {

// Makes record recno current; a failed read or an earlier failed write is
// returned (the engine's error state is cleared).
Status GoTo(DataStore& store, RecordTable& table, uint32_t recno);

// A write of the change failed: the journal puts everything back (or the
// program ends, and the next start does), and the failure is returned.
Status Abandon(ChangeJournal& journal, DataStore& store, Status failure);

inline QDateTime Midnight(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

}  // namespace kpr
