// The journal of a bulk change: the before-image of every record the change
// will touch, written beside the tables and forced to disk before the first
// of them changes. A change that did not finish (a crash, a failing write)
// is rolled back from it at the next start; a finished one can be undone
// until a record is changed by hand.
//
// Use: Begin, Remember each record the change will touch, Seal (writes and
// syncs), apply the change (through Write and Append for many records, or
// record by record), Finish (syncs the tables, marks the journal
// finished). Abandoning a sealed journal without Finish rolls the change
// back at once.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_table.h"
#include "engine/status.h"

namespace kpr {

class DataStore;

class ChangeJournal {
 public:
  // The journal's file name in the data directory.
  static constexpr const char* kFileName = "KPRUNDO.JNL";

  // Starts the journal of a change named `name` ("Rate change").
  ChangeJournal(DataStore& store, QString name);
  ~ChangeJournal();
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // Remembers the current record of `table` as it is now (once per record;
  // a second call for the same record is ignored). Also notes the table's
  // record count, so that records appended later are removed on rollback.
  // REQUIRES: before Seal.
  Status Remember(RecordTable& table);
  // The same for a record met by a scan of the table (RecordTable::ScanLive).
  Status Remember(RecordTable& table, const ScannedRecord& record);
  // Room for up to `records` records of `table` to be remembered, taken at
  // once: a change that remembers a large part of a table copies nothing
  // twice as it grows (the room is only address space until it is used).
  void Reserve(RecordTable& table, size_t records);
  // Notes a table that will only be appended to.
  Status WillAppend(RecordTable& table);
  // Records remembered so far.
  long remembered() const;

  // After Seal, many records at once (RecordTable::WriteRecords): recnos
  // ascending, each remembered; images their new bytes in that order. The
  // hashes the undo checks are taken from these bytes, so Finish need not
  // read the records again.
  Status Write(RecordTable& table, const std::vector<uint32_t>& recnos, std::string_view images);
  // After Seal, Write and Append in one (RecordTable::WriteAndAppend
  // Records): the tags take the new keys as the old ones go.
  Status WriteAndAppend(RecordTable& table, const std::vector<uint32_t>& recnos,
                        std::string_view images, std::string_view appended);
  // After Seal, every record of `table` remembered written back as
  // `change` makes it from its before-image (in record order, through
  // Write in pieces): a change that alters each record the same way need
  // not hold a second copy of them.
  Status Rewrite(RecordTable& table, const std::function<void(char* record)>& change);
  // After Seal, whole records appended to a table noted by WillAppend
  // (RecordTable::AppendRecords). A crash part-way may leave records past
  // the table's count; the rollback recounts and deletes them.
  Status Append(RecordTable& table, std::string_view images);
  // Writes the journal and forces it to disk. Nothing may change before.
  // Refused while the journal of a change that did not finish waits for
  // its rollback.
  Status Seal();
  // After the change: forces the touched tables to disk, then marks the
  // journal finished (the change may now be undone).
  Status Finish();
  // Rolls a sealed, unfinished change back now (the change failed): the
  // store's tables are closed, put back, and opened again as they were.
  // Appended records are marked deleted (left for the next pack). When the
  // rollback itself fails the program ends through its fatal path, and the
  // next start rolls back (RecoverUnfinishedChange).
  Status RollBack();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// What the journal of the data directory holds.
struct JournalState {
  QString name;
  QDateTime when;
  bool finished = false;
  long records = 0;  // before-images
  long appended = 0;  // records appended by the change
};
std::optional<JournalState> ReadJournal(DataStore& store);

// At start (and kprdata check --repair): an unfinished change is rolled
// back; *what says so ("" when there was nothing to do). A journal that
// cannot be trusted (damaged, forged, no plain file) is set aside as
// KPRUNDO.JNL.damaged-N with nothing written from it, and *what says what
// was wrong and which records may be half-changed. A failure to read or
// write the disk is returned. REQUIRES: no table open.
Status RecoverUnfinishedChange(DataStore& store, std::string* what);

// Reads the whole journal and checks it, writing nothing: OK when there is
// none or it is sound, else why not (kprdata check).
Status VerifyJournal(DataStore& store);

// What RecoverUnfinishedChange would have to do, found without writing:
// "" when nothing (no journal, or a finished change), else what, as
// "holds the rate change that did not finish, which must be rolled back". A
// journal that cannot be read is its failure.
Status PendingRecovery(DataStore& store, std::string* what);

// Undoes the finished change of the journal (see bulk_undo.h); refused
// (InvalidArgument naming the table and record) when a touched record no
// longer holds what the change wrote.
Status UndoJournal(DataStore& store, long* restored);

// A record changed by hand: the journal's change can no longer be undone.
// Called by the store's writes to INC5 and EXP5 outside a journaled change,
// by erase, and by a pack that removed records (record numbers move).
void EndUndo(DataStore& store);

}  // namespace kpr
