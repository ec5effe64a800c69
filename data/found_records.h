// The records a search found (RecordSearch), held compactly so that a
// million of them cost little: each row's numbers in a small entry, its
// texts as the table's bytes in one pool. A row is made a value only when
// asked for (a list asks for the rows it shows), in the order last chosen
// by Sort; the totals are kept as the rows are added.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/entry_scan.h"
#include "data/find_criteria.h"
#include "engine/large_buffer.h"
#include "text/money.h"

namespace kpr {

// One record found, as a value.
struct FoundRecord {
  EntryKind kind = EntryKind::kIncome;
  uint32_t recno = 0;
  QDate date;  // null when the record has none
  int account = 0;
  int folder = 0;
  int32_t check = 0;  // 0: none (incomes never have one)
  Money amount;       // as the record holds it
  QString text;       // IncDesc or PayTo, without the blanks after it
  QString memo;       // EMemo; empty for an income
  bool archived = false;

  // The amount as the totals count it: incomes positive, expenses negative.
  Money Signed() const { return kind == EntryKind::kIncome ? amount : -amount; }
};

// The columns rows can be sorted by.
enum class FoundColumn : uint8_t { kDate, kKind, kAccount, kFolder, kCheck, kAmount, kText, kRecord };

struct FoundTotals {
  size_t incomes = 0;
  size_t expenses = 0;
  Money income;    // the found incomes' amounts added
  Money expense;   // the found expenses' amounts added, negative
  size_t count() const { return incomes + expenses; }
  Money net() const { return income + expense; }
};

class FoundRecords {
 public:
  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  // The row-th record in the current order. REQUIRES: row < size().
  FoundRecord at(size_t row) const;
  const FoundTotals& totals() const { return totals_; }
  // False when the search was stopped before its end: the rows are those
  // found until then.
  bool complete() const { return complete_; }

  // Orders the rows by one column (texts without case or accents, dates
  // without one first); rows alike in it keep the order of their table
  // (incomes first) and record number. Descending is exactly the reverse.
  // Rows already in that order are left as they are, so the worker that
  // found them can sort them and the list that shows them costs nothing.
  void Sort(FoundColumn column, bool descending);
  // Where a record is in the current order (to keep it selected when the
  // search is run again after it was edited); nullopt when not found.
  std::optional<size_t> RowOf(EntryKind kind, uint32_t recno) const;

  // Tab-separated text: the heading, and one line per row without its end
  // of line (record number, kind, date YYYY-MM-DD, account, folder, check,
  // amount as stored with a '.' whatever the locale, text), in UTF-8; tabs
  // and line ends within a text become blanks.
  static std::string TsvHeading();
  std::string TsvLine(size_t row) const;

  // For the search that fills it: no rows, complete; then a record found,
  // in order of table and record number.
  void Clear();
  void Add(EntryKind kind, const EntryRow& row, int32_t check, bool archived, std::string_view text,
           std::string_view memo);
  void set_complete(bool complete) { complete_ = complete; }
  // more's rows after these, in more's order (the rows of a table searched
  // apart), with its totals.
  void Append(const FoundRecords& more);

 private:
  struct Entry {
    uint32_t recno;
    int32_t date;
    int32_t account;
    int32_t folder;
    int32_t check;
    int64_t cents;
    uint64_t text_at;  // in pool_: the text, then the memo
    uint8_t text_size;
    uint8_t memo_size;
    EntryKind kind;
    bool archived;
  };
  std::string_view TextOf(const Entry& e) const { return {pool_.data() + e.text_at, e.text_size}; }
  std::string_view MemoOf(const Entry& e) const {
    return {pool_.data() + e.text_at + e.text_size, e.memo_size};
  }

  // On large pages: a search may find a million records, and each small
  // page first touched costs a fault (see LargeBuffer).
  LargeArray<Entry> entries_;   // as added
  LargeArray<uint32_t> order_;  // indexes into entries_, in the chosen order
  LargeBuffer pool_;            // texts as stored (Windows-1252)
  FoundTotals totals_;
  bool complete_ = true;
  // The order of order_ when it was last sorted; none once a row is added.
  std::optional<std::pair<FoundColumn, bool>> sorted_;
};

}  // namespace kpr
