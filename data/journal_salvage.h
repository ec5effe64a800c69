// A change journal that cannot be trusted, set aside so the books can
// open (see journal_salvage.cpp).
#pragma once

#include <string>

#include "engine/file.h"
#include "engine/status.h"

namespace kpr {

class DataStore;

namespace journal {

// Whether failure, met reading the journal at path, means the journal
// itself is damaged (its bytes, or no plain file in its place), as against
// a failure of the disk that a later try may not meet.
bool JournalDamage(FileSystem* fs, const std::string& path, const Status& failure);

// Renames the damaged journal to "KPRUNDO.JNL.damaged-N" (the first N
// free), writes nothing else, and says in *what what was wrong (why), what
// it held, and which records of the tables it names no longer hold what it
// says they held before its change (by record number), with the records
// added since the change began. Fails only when the rename does.
Status SetAsideDamagedJournal(DataStore& store, const Status& why, std::string* what);

}  // namespace journal
}  // namespace kpr
