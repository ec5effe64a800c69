// How the folder reports read the income and expense records: one pass in
// record order over the live records (the tags hold exactly those), which
// on a large table is far cheaper than a walk by tag, and where order
// matters the tag's own order read from the index alone. Either gives the
// very records, totals and order of a walk by the tag.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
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

// Calls visit on every live record of INC5 (income) or EXP5 in record
// order. progress takes the position 0..100 of the pass, each once.
void ForEachEntry(DataStore& store, bool income,
                  const std::function<void(const EntryRow&, const ScannedRecord&)>& visit,
                  const std::function<void(int)>& progress);

// The records `keep` accepts, with their texts, in the order of a tag.
class OrderedEntries {
 public:
  struct Entry {
    EntryRow row;
    int check = 0;  // CheckNo (expenses)
    uint32_t text_at = 0, text_len = 0;  // IncDesc or PayTo in the pool
    uint32_t memo_at = 0, memo_len = 0;  // EMemo (expenses)
  };

  // REQUIRES: the table has `order`.
  OrderedEntries(DataStore& store, bool income, Order order,
                 const std::function<bool(const EntryRow&)>& keep,
                 const std::function<void(int)>& progress);

  size_t size() const { return order_.size(); }
  // The i-th record in the tag's order.
  const Entry& operator[](size_t i) const { return entries_[order_[i]]; }
  // Texts as stored, blank-padded.
  QString Text(const Entry& e) const { return Decode(e.text_at, e.text_len); }
  QString Memo(const Entry& e) const { return Decode(e.memo_at, e.memo_len); }

 private:
  QString Decode(uint32_t at, uint32_t len) const {
    return QString::fromUtf8(pool_.data() + at, static_cast<qsizetype>(len));
  }
  std::vector<Entry> entries_;  // in record order
  std::vector<uint32_t> order_;  // indexes into entries_ in the tag's order
  std::string pool_;             // UTF-8
};

}  // namespace kpr
