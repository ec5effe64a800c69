// Archive and de-archive: the Archive flag of every live income and
// expense record dated within a range is set (archive) or cleared, with the
// progress box "Archiving Data"; journaled.
#pragma once

#include <QDate>
#include <optional>

#include "data/data_store.h"

namespace kpr {

// The default range: the last complete fiscal year before today's
// (by the settings in force).
void DefaultArchiveRange(const DataStore& store, QDate* from, QDate* through);

// "Beginning date must be on or before end date." when from > through.
std::optional<QString> CheckArchiveRange(const QDate& from, const QDate& through);

// Opens EXP5 and INC5, marks, closes all. *marked: records whose flag was
// written. A failure leaves both tables as they were and is returned.
Status MarkArchive(DataStore& store, bool archive, const QDate& from, const QDate& through,
                   long* marked);

}  // namespace kpr
