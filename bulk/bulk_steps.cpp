#include "bulk/bulk_steps.h"

namespace kpr {

Status GoTo(DataStore& store, RecordTable& table, uint32_t recno) {
  const Position p = table.Go(recno);
  Engine& engine = store.engine();
  if (engine.error_code() < 0) {
    Status s = Status::IOError(engine.error_message());
    engine.ClearError();
    return s;
  }
  if (p != Position::kOnRecord) {
    return Status::Corruption(table.file_name() + ": record " + std::to_string(recno) + " is gone");
  }
  return Status::OK();
}

Status Abandon(ChangeJournal& journal, DataStore& store, Status failure) {
  store.engine().ClearError();
  journal.RollBack();
  return failure;
}

}  // namespace kpr
