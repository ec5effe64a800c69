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

// For a journal whose change did not finish, first rolls the change back
// from every part of it whose own check holds (the before-images, and the
// records past the count it began with marked deleted). Then renames it
// "KPRUNDO.JNL.damaged-N" (the first N free) and says in *what what was
// wrong (why), what it held, what was put back, and by record number the
// records that may still be half-changed: those whose image was damaged,
// or, where nothing could be trusted, those that differ from what the
// journal says they held. A failure of the rollback or the rename is
// returned, with the journal left in place for another try.
Status SetAsideDamagedJournal(DataStore& store, const Status& why, std::string* what);

}  // namespace journal
}  // namespace kpr
