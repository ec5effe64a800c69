// How the income and expense records are read by whatever goes over many
// of them (the reports, the search): one pass in record order over the
// live records (the tags hold exactly those), which on a large table is
// far cheaper than a walk by tag, or a pass over the records a tag's key
// range names, read in record order too. Each record's fields are read
// straight from its stored bytes (ScannedRecord).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/data_store.h"

namespace kpr {

// What the reports read of every income or expense record.
struct EntryRow {
  uint32_t recno = 0;
  int account = 0;
  int folder = 0;
  int date = 0;  // yyyymmdd; 0 when blank or not a date (in no report)
  Money amount;
};

// The field numbers of INC5 or EXP5 that entries are read from; memo and
// check are -1 for INC5, which has neither. text: IncDesc or PayTo.
struct EntryFields {
  int account, folder, date, amount, text, memo, check, archive;
};
// REQUIRES: the table open (OpenIncomes or OpenExpenses).
EntryFields EntryFieldsOf(const DataStore& store, bool income);

EntryRow ReadEntryRow(const ScannedRecord& r, const EntryFields& f);

// Progress position of `done` out of `total`, 0 when there is nothing.
int ProgressPosition(long done, long total);

// Calls visit on every live record of INC5 (income) or EXP5 in record
// order, or on those among `listed` (ascending record numbers, as
// RecordTable::KeyRangeRecNos gives them once sorted; null: every record),
// until it returns false. progress takes the position 0..100 of the pass,
// each once. A failed read ends the pass and is returned.
// REQUIRES: the table open.
[[nodiscard]] Status ScanEntryRecords(DataStore& store, bool income, const std::vector<uint32_t>* listed,
                                      const std::function<bool(const ScannedRecord&)>& visit,
                                      const std::function<void(int)>& progress);

// The same over every live record, with the fields the reports read.
[[nodiscard]] Status ScanEntries(DataStore& store, bool income,
                                 const std::function<bool(const EntryRow&, const ScannedRecord&)>& visit,
                                 const std::function<void(int)>& progress);

}  // namespace kpr
