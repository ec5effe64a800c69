// The rollback and the undo of a bulk change share this: every
// before-image of the journal put back and the records the change appended
// marked deleted, on tables opened afresh. Also the pieces the journal's
// own Finish uses.
#pragma once

#include <cstdint>
#include <vector>

#include "data/journal_file.h"

namespace kpr {

class Engine;
class Table;

namespace journal {

// Goes to a record; Corruption when it is gone, the engine's failure when
// it cannot be read.
Status GoTo(Table* t, uint32_t recno);

// Record numbers of a table's images in ascending order (indexes into
// recnos), so the file is visited front to back.
std::vector<size_t> ByRecno(const JournalTable& jt);
// Whether the images are in ascending record order already, as a change
// that remembers what a scan met has them: then no order need be made.
bool InRecordOrder(const JournalTable& jt);

// Opens the journal's tables (recounting one a batch append left with
// records past its count), puts every before-image back, deletes the
// appended records and closes: PutBackOnly. PutBackAndRetire then removes
// the journal.
Status PutBackOnly(DataStore& store, const Contents& c);
Status PutBackAndRetire(DataStore& store, const Contents& c);

}  // namespace journal
}  // namespace kpr
