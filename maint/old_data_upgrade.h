// The upgrade from version 3 and 4 data: the four old tables of a chosen
// directory (see data/old_data.h) replace all data of the current tables.
// The old tables are only read. All four are checked before anything is
// written; the new tables are built under temporary names beside the
// current ones and renamed over them at the end, so a refusal, a cancel or
// a failure leaves the current books as they were. KPR1 is not touched.
#pragma once

#include <QString>
#include <QStringList>

#include "data/data_store.h"

namespace kpr {

// Where the chooser opens: the first of "tarn_bus" and "tarn" under the
// given roots (the home directory, "/") that holds Inc3.dbf in any case;
// "" when none does.
QString OldDataStartDirectory(FileSystem* fs, const QStringList& roots);

// Converts the old data in dir: "Data files not found in <dir>" when one of
// the four is missing; the warning "Warning: All previously entered data
// will be overwritten" (skipped when confirmed, as on the command line);
// then the conversion under the progress box "Converting Data Files", a
// rebuild of every index and a note of what was converted. The ids of the
// bank statement lines imported (STMIDS) are cleared with the tables they
// named; the import's rules and bank layouts stay. True when the tables
// were replaced. REQUIRES: no table open.
bool ConvertOldData(DataStore& store, const QString& dir, bool confirmed = false);

}  // namespace kpr
