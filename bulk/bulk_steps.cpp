/*
 * GoTo turns a move that lands on no record into Corruption naming the file and record; Abandon
 * rolls the journal back and returns the original failure.
 */
#include "bulk/bulk_steps.h"

namespace kpr {

Status GoTo(DataStore& store, RecordTable& table, uint32_t recno) {
  const Moved m = table.Go(recno);
  KPR_RETURN_IF_ERROR(m.status);
  if (!m.OnRecord()) {
    return Status::Corruption(table.file_name() + ": record " + std::to_string(recno) + " is gone");
  }
  return Status::OK();
}

Status Abandon(ChangeJournal& journal, DataStore& store, Status failure) {
  (void)journal.RollBack();  // one that fails ends the program itself
  return failure;
}

}  // namespace kpr
