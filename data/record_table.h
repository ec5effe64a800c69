// One open data table as the features see it: the current record, its
// orders, positioning, the deletion mark and walks over the records. It is
// the only way above the data store to a table: the engine's positioning
// codes stay behind Position.
//
// Every call that can fail says so: positioning returns where it left the
// table together with the failure that stopped it (Moved), and a walk
// returns the Status that ended it, so a read error is never taken for the
// end of the table.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/scanned_record.h"
#include "engine/status.h"
#include "text/money.h"

namespace kpr {

class ChangeJournal;
class DataStore;
class Positioned;
class Table;
struct Tag;
struct DbfField;

// Where a positioning call left the table.
enum class Position {
  kOnRecord,   // on a record
  kNotExact,   // a seek found no exact key and stopped on the next one
  kEndOfFile,  // past the last record (or, skipping back, before the first)
};

// Where a positioning call left the table, or why it failed (then at end
// of file, the failure in status).
struct [[nodiscard]] Moved {
  Position position = Position::kEndOfFile;
  Status status;

  bool ok() const { return status.ok(); }
  // Succeeded and stands on a record (an exact key, for a seek).
  bool OnRecord() const { return status.ok() && position == Position::kOnRecord; }
  // Succeeded and stands on a record, the exact key or the next one.
  bool Found() const { return status.ok() && position != Position::kEndOfFile; }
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

  Moved Top();
  Moved Bottom();
  Moved Skip(long n = 1);
  Moved Go(uint32_t recno);
  // Seeks the number as the account and folder keys hold it: PadNumber(n, 4).
  Moved SeekNumber(int64_t number);
  // Seeks the leading characters of a key of the current order.
  Moved Seek(const QString& key);

  uint32_t RecNo() const;
  uint32_t RecCount() const;
  // Bytes per record, deletion mark included.
  size_t RecordLength() const;
  bool Deleted() const;

  // Marks the current record deleted; its table is then packed at exit
  // (DataStore::PackPending).
  [[nodiscard]] Status Delete();
  [[nodiscard]] Status AppendBlank();
  // Writes the current record if it changed and brings the tags up to date.
  [[nodiscard]] Status Flush();
  // Removes every record (the file is written anew); the error names it.
  [[nodiscard]] Status Zap();

  // Field values of the current record by field number.
  int64_t Long(int field) const;
  QString Text(int field) const;  // as stored, blank-padded
  bool True(int field) const;
  [[nodiscard]] Status SetLong(int field, int64_t value);
  [[nodiscard]] Status SetLogical(int field, bool value);
  // An amount as its exact decimal text (see WriteAmount).
  [[nodiscard]] Status SetAmount(int field, Money amount);
  // Whether SetAmount would take the amount (it fits the field's width).
  bool AmountFits(int field, Money amount) const;

  // Calls visit on every record from the first to the last in the current
  // order, deleted ones included; visit returns false to stop early. The
  // failure of a step ends the walk and is returned.
  [[nodiscard]] Status ForEach(const std::function<bool()>& visit);
  // The same over the live records only.
  [[nodiscard]] Status ForEachLive(const std::function<bool()>& visit);
  // Puts the table into record-number order and calls change on every
  // record, deleted ones included: changing a key field then never moves
  // the walk. The first failed change or step ends it and is returned.
  [[nodiscard]] Status ChangeEach(const std::function<Status()>& change);

  // Calls visit on every live record in record order, read in large chunks
  // past the record cache: for a pass over a whole table whose order does
  // not matter, far cheaper than a walk. The current record does not
  // change. A failed read ends it and is returned.
  [[nodiscard]] Status ScanLive(const std::function<void(const ScannedRecord&)>& visit);
  // The same until visit returns false.
  [[nodiscard]] Status ScanLiveWhile(const std::function<bool(const ScannedRecord&)>& visit);
  // The same over the live records among those listed (ascending record
  // numbers within the table), each read on its own where they lie far
  // apart (DbfTable::ReadListed).
  [[nodiscard]] Status ScanListedLive(const std::vector<uint32_t>& recnos,
                                      const std::function<bool(const ScannedRecord&)>& visit);

  // Record numbers in the current order, read from the index alone.
  // REQUIRES: an order other than kRecordNumber.
  [[nodiscard]] Status OrderedRecNos(std::vector<uint32_t>* out);
  // Those of the keys from low through high, compared on their first
  // low.size() and high.size() bytes ("" leaves that end open), at most
  // `limit` of them; *more says the range held more (Table::KeyRangeRecNos).
  // REQUIRES: an order other than kRecordNumber.
  [[nodiscard]] Status KeyRangeRecNos(std::string_view low, std::string_view high, size_t limit,
                                      std::vector<uint32_t>* out, bool* more);

  // Closes the table, writing what is pending.
  [[nodiscard]] Status Close();

 private:
  friend class ChangeJournal;  // before-images of the records it journals

  static Moved Result(const Positioned& engine_result);
  Tag* TagFor(Order order) const;
  // A write by hand to INC5 or EXP5 ends the undo of the last bulk change.
  void EndsUndo();

  DataStore* store_;
  Table* table_;
  RecordTags tags_;
};

// An amount's exact text with two decimals, as a field with two decimals
// holds it: "-1234.50".
std::string TwoDecimalText(Money amount);

// An amount written as its exact decimal text ("-1234.50"), right-aligned
// in the field; a field without two decimals takes it as a number. A value
// too wide for the field is refused and the record left as it was.
Status WriteAmount(Table* table, int field, Money amount);
bool AmountFitsField(const DbfField& field, Money amount);

}  // namespace kpr
