// One open data table as the features see it: the current record, its
// orders, positioning, the deletion mark and walks over the records. It is
// the only way above the data store to a table: the engine's positioning
// codes stay behind Position, and every positioning call also leaves its
// result in the data store's LastResult, as the program-wide state says.
//
// Engine failures are recorded in the engine's error state, as every call
// of the engine records them; the walks test that state after each step and
// end the program through its one fatal path when it is set.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/scanned_record.h"
#include "engine/status.h"
#include "text/money.h"

namespace kpr {

class ChangeJournal;
class DataStore;
class Table;
struct Tag;
struct DbfField;

// Where a positioning call left the table.
enum class Position {
  kOnRecord,   // on a record
  kNotExact,   // a seek found no exact key and stopped on the next one
  kEndOfFile,  // past the last record (or, skipping back, before the first)
};

// The orders a table can be read in. A table has only some of them.
enum class Order {
  kRecordNumber,  // no index: the order of the file
  kByDate,        // IncDate / EDate
  kByAccount,     // IncAcc / EAcc
  kByNumber,      // AccTag / AccITag / FolTag
};

// The index tags a table has, by the order they give.
struct RecordTags {
  Tag* by_date = nullptr;
  Tag* by_account = nullptr;
  Tag* by_number = nullptr;
};

// A handle, cheap to copy, valid while its table is open.
class RecordTable {
 public:
  RecordTable(DataStore* store, Table* table, RecordTags tags)
      : store_(store), table_(table), tags_(tags) {}

  // The file name as the user knows it ("INC5.dbf").
  std::string file_name() const;

  // REQUIRES: the table has that order (kRecordNumber always).
  void UseOrder(Order order);

  Position Top();
  Position Bottom();
  Position Skip(long n = 1);
  Position Go(uint32_t recno);
  // Seeks the number as the account and folder keys hold it: PadNumber(n, 4).
  Position SeekNumber(int64_t number);
  // Seeks the leading characters of a key of the current order.
  Position Seek(const QString& key);

  uint32_t RecNo() const;
  uint32_t RecCount() const;
  // Bytes per record, deletion mark included.
  size_t RecordLength() const;
  bool Deleted() const;

  // Marks the current record deleted (the caller sets PackPending).
  Status Delete();
  Status AppendBlank();
  // Writes the current record if it changed and brings the tags up to date.
  Status Flush();
  // Removes every record (the file is written anew); the error names it.
  Status Zap();

  // Field values of the current record by field number.
  int64_t Long(int field) const;
  QString Text(int field) const;  // as stored, blank-padded
  bool True(int field) const;
  Status SetLong(int field, int64_t value);
  Status SetLogical(int field, bool value);
  // An amount as its exact decimal text (see WriteAmount).
  Status SetAmount(int field, Money amount);
  // Whether SetAmount would take the amount (it fits the field's width).
  bool AmountFits(int field, Money amount) const;

  // Calls visit on every record from the first to the last in the current
  // order, deleted ones included; visit returns false to stop early. The
  // engine's state is tested after each step.
  void ForEach(const std::function<bool()>& visit);
  // The same over the live records only.
  void ForEachLive(const std::function<bool()>& visit);
  // Puts the table into record-number order and calls change on every
  // record, deleted ones included: changing a key field then never moves
  // the walk. A failed change ends the program.
  void ChangeEach(const std::function<Status()>& change);

  // Calls visit on every live record in record order, read in large chunks
  // past the record cache: for a pass over a whole table whose order does
  // not matter, far cheaper than a walk. The current record does not
  // change. A failed read ends the program.
  void ScanLive(const std::function<void(const ScannedRecord&)>& visit);

  // Record numbers in the current order, read from the index alone.
  // REQUIRES: an order other than kRecordNumber.
  Status OrderedRecNos(std::vector<uint32_t>* out);

  // Closes the table, writing what is pending; a failed close ends the
  // program.
  void Close();

 private:
  friend class ChangeJournal;  // before-images of the records it journals

  Position Result(int engine_result);
  Tag* TagFor(Order order) const;
  // A write by hand to INC5 or EXP5 ends the undo of the last bulk change.
  void EndsUndo();

  DataStore* store_;
  Table* table_;
  RecordTags tags_;
};

// An amount written as its exact decimal text ("-1234.50"), right-aligned
// in the field; a field without two decimals takes it as a number. A value
// too wide for the field is refused and the record left as it was.
Status WriteAmount(Table* table, int field, Money amount);
bool AmountFitsField(const DbfField& field, Money amount);

}  // namespace kpr
