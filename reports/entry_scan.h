// How the folder reports read the income and expense records: the pass of
// data/entry_scan.h, and where order matters the tag's own order read from
// the index alone. Either gives the very records, totals and order of a
// walk by the tag.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/data_store.h"
#include "data/entry_scan.h"

namespace kpr {

// ScanEntries over every record; a failed read ends the program through
// the store's fatal path.
void ForEachEntry(DataStore& store, bool income,
                  const std::function<void(const EntryRow&, const ScannedRecord&)>& visit,
                  const std::function<void(int)>& progress);

// The records `keep` accepts, with their texts, in the order of a tag.
class OrderedEntries {
 public:
  struct Entry {
    EntryRow row;
    int check = 0;       // CheckNo (expenses)
    uint32_t place = 0;  // where its texts are (FieldSlots)
  };

  // REQUIRES: the table has `order`. with_memo: the expenses' check
  // numbers and memos are read too.
  OrderedEntries(DataStore& store, bool income, Order order,
                 const std::function<bool(const EntryRow&)>& keep,
                 const std::function<void(int)>& progress, bool with_memo = true);

  size_t size() const { return entries_.size(); }
  // The i-th record in the tag's order.
  const Entry& operator[](size_t i) const { return entries_[i]; }
  // Texts as stored, blank-padded: IncDesc or PayTo, and EMemo (expenses
  // read with their memos).
  QString Text(const Entry& e) const { return texts_.Get(e.place); }
  QString Memo(const Entry& e) const { return memos_.Get(e.place); }

 private:
  // One field's stored bytes (Windows-1252) of every record in the tag's
  // order, each in a slot of the field's width: filled in record order,
  // read in the tag's order one after another.
  class FieldSlots {
   public:
    void Put(size_t place, std::string_view bytes, size_t places);
    QString Get(uint32_t place) const;

   private:
    size_t width_ = 0;
    std::string bytes_;
  };

  std::vector<Entry> entries_;  // in the tag's order
  FieldSlots texts_, memos_;
};

}  // namespace kpr
