/*
 * Holds found records compactly. Each record is a fixed Entry whose text and memo sit as bytes in
 * one shared pool, found by an offset and two lengths. order_ lists the display rows as indices
 * into entries_, and at, RowOf and TsvLine all read through it. Add and Append keep running totals
 * per table. Sort reorders only order_ and remembers the last column and direction, and each
 * change to the contents forgets that memory.
 */
#include "data/found_records.h"

#include <algorithm>
#include <tuple>

#include "data/record_table.h"
#include "engine/codepage.h"
#include "text/date_text.h"
#include "text/text_fold.h"

namespace kpr {
namespace {

// Without the blanks a field is padded with, at most 255 bytes.
std::string_view Trimmed(std::string_view bytes) {
  // The cap of 255 matches the uint8_t lengths stored in Entry: a 300-byte field keeps 255 bytes.
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return bytes.substr(0, std::min<size_t>(n, 255));
}

QString Decoded(std::string_view cp1252) {
  // Each cp1252 byte maps to exactly one code point, so the string has one QChar per byte.
  QString text(static_cast<qsizetype>(cp1252.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (size_t i = 0; i < cp1252.size(); ++i) out[i] = QChar(Cp1252CodePoint(static_cast<unsigned char>(cp1252[i])));
  return text;
}

std::string TsvText(std::string_view cp1252) {
  std::string text = Cp1252ToUtf8(cp1252);
  // Tabs and line breaks become spaces, so a record stays on one TSV line with its columns in
  // place.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

FoundRecord FoundRecords::at(size_t row) const {
  const Entry& e = entries_[order_[row]];
  FoundRecord r;
  r.kind = e.kind;
  r.recno = e.recno;
  // A date number of 0 marks a blank date and becomes a null QDate.
  r.date = e.date == 0 ? QDate() : DateOfNumber(e.date);
  r.account = e.account;
  r.folder = e.folder;
  r.check = e.check;
  r.amount = Money::FromCents(e.cents);
  r.text = Decoded(TextOf(e));
  r.memo = Decoded(MemoOf(e));
  r.archived = e.archived;
  return r;
}

void FoundRecords::Clear() {
  entries_.clear();
  order_.clear();
  pool_.clear();
  totals_ = FoundTotals();
  // complete_ starts out true because Append combines it with AND.
  complete_ = true;
  sorted_.reset();
}

void FoundRecords::Add(EntryKind kind, const EntryRow& row, int32_t check, bool archived,
                       std::string_view text, std::string_view memo) {
  text = Trimmed(text);
  memo = Trimmed(memo);
  // text_at is the pool offset where the text begins. The memo follows it directly, text-length
  // bytes later.
  Entry e{row.recno,
          row.date,
          row.account,
          row.folder,
          check,
          row.amount.cents(),
          pool_.size(),
          static_cast<uint8_t>(text.size()),
          static_cast<uint8_t>(memo.size()),
          kind,
          archived};
  pool_.append(text);
  pool_.append(memo);
  order_.push_back(static_cast<uint32_t>(entries_.size()));
  entries_.push_back(e);
  sorted_.reset();
  if (kind == EntryKind::kIncome) {
    ++totals_.incomes;
    totals_.income += row.amount;
  } else {
    ++totals_.expenses;
    // totals_.expense goes down by each amount, so it holds the negated sum, and Append adds those
    // negated sums together.
    totals_.expense -= row.amount;
  }
}

void FoundRecords::Append(const FoundRecords& more) {
  const size_t base = entries_.size();
  const uint64_t pool_at = pool_.size();
  pool_.append(more.pool_.data(), more.pool_.size());
  // Appended entries keep their fields, but their pool offsets move up by the old pool size. An
  // offset of 5 after a 40-byte pool becomes 45.
  entries_.resize_for_overwrite(base + more.entries_.size());
  for (size_t i = 0; i < more.entries_.size(); ++i) {
    entries_[base + i] = more.entries_[i];
    entries_[base + i].text_at += pool_at;
  }
  const size_t rows = order_.size();
  order_.resize_for_overwrite(rows + more.order_.size());
  // The appended rows keep their own order, with each index moved up by base.
  for (size_t i = 0; i < more.order_.size(); ++i) order_[rows + i] = static_cast<uint32_t>(base + more.order_[i]);
  totals_.incomes += more.totals_.incomes;
  totals_.expenses += more.totals_.expenses;
  totals_.income += more.totals_.income;
  totals_.expense += more.totals_.expense;
  // The merged list counts as complete only if both lists were.
  complete_ = complete_ && more.complete_;
  sorted_.reset();
}

void FoundRecords::Sort(FoundColumn column, bool descending) {
  // Sorting again by the same column and direction does nothing. Clear, Add and Append reset
  // sorted_.
  if (sorted_ == std::make_pair(column, descending)) return;
  // Rows alike in the column keep their table's and record number's order,
  // so the order is total and the same every time.
  auto place = [](const Entry& e) { return std::make_tuple(e.kind, e.recno); };
  auto before = [&](uint32_t i, uint32_t j) {
    const Entry& a = entries_[i];
    const Entry& b = entries_[j];
    int c = 0;
    switch (column) {
      case FoundColumn::kDate: c = (a.date > b.date) - (a.date < b.date); break;
      // For kKind, c stays 0, so place alone decides the order: incomes first (kIncome comes
      // before kExpense), then record number.
      case FoundColumn::kKind: break;  // the table is the tie's first part
      case FoundColumn::kAccount: c = (a.account > b.account) - (a.account < b.account); break;
      case FoundColumn::kFolder: c = (a.folder > b.folder) - (a.folder < b.folder); break;
      case FoundColumn::kCheck: c = (a.check > b.check) - (a.check < b.check); break;
      case FoundColumn::kAmount: c = (a.cents > b.cents) - (a.cents < b.cents); break;
      case FoundColumn::kText: c = CompareFolded(TextOf(a), TextOf(b)); break;
      case FoundColumn::kRecord: c = (a.recno > b.recno) - (a.recno < b.recno); break;
    }
    if (c == 0) return place(a) < place(b);
    return c < 0;
  };
  if (descending) {
    // Swapping the arguments reverses ties as well, so the order stays strict and total.
    std::sort(order_.begin(), order_.end(), [&](uint32_t i, uint32_t j) { return before(j, i); });
  } else {
    std::sort(order_.begin(), order_.end(), before);
  }
  sorted_ = std::make_pair(column, descending);
}

// This is a linear walk in display order that returns the row, not the entry index.
std::optional<size_t> FoundRecords::RowOf(EntryKind kind, uint32_t recno) const {
  for (size_t row = 0; row < order_.size(); ++row) {
    const Entry& e = entries_[order_[row]];
    if (e.kind == kind && e.recno == recno) return row;
  }
  return std::nullopt;
}

std::string FoundRecords::TsvHeading() { return "record\tkind\tdate\taccount\tfolder\tcheck\tamount\ttext"; }

std::string FoundRecords::TsvLine(size_t row) const {
  const Entry& e = entries_[order_[row]];
  std::string date;
  if (e.date != 0) {
    char ymd[16];
    // The yyyymmdd number is split into year (/10000), month (/100 % 100) and day (% 100).
    std::snprintf(ymd, sizeof ymd, "%04d-%02d-%02d", e.date / 10000, e.date / 100 % 100, e.date % 100);
    date = ymd;
  }
  return std::to_string(e.recno) + '\t' + (e.kind == EntryKind::kIncome ? "income" : "expense") + '\t' +
         date + '\t' + std::to_string(e.account) + '\t' + std::to_string(e.folder) + '\t' +
         (e.check != 0 ? std::to_string(e.check) : std::string()) + '\t' +
         TwoDecimalText(Money::FromCents(e.cents)) + '\t' + TsvText(TextOf(e));
}

}  // namespace kpr
