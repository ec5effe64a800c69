/*
 * Reads income or expense records for the reports, either in record order or gathered into a tag's
 * order. OrderedEntries gets the tag's record numbers from the index and turns them into a place
 * per record number. It then takes a single pass in record order that drops each kept record, and
 * its raw text fields, into that place. Finally it removes the places no kept record filled.
 * FieldSlots holds one field's bytes for every place in one block, sized by the first Put.
 */
#include "reports/entry_scan.h"

#include <QDate>
#include <algorithm>

#include "engine/codepage.h"

namespace kpr {

void ForEachEntry(DataStore& store, bool income,
                  const std::function<void(const EntryRow&, const ScannedRecord&)>& visit,
                  const std::function<void(int)>& progress) {
  store.ExitOnFailure(ScanEntries(
      store, income,
      [&](const EntryRow& row, const ScannedRecord& r) {
        // visit always returns true, so the scan never stops early.
        visit(row, r);
        return true;
      },
      progress));
}

// The width is fixed by the first Put, and the whole block is made then, filled with blanks: width
// 30 and 100 places give 3000 bytes. A later field longer than the width is cut and a shorter one
// leaves blanks.
void OrderedEntries::FieldSlots::Put(size_t place, std::string_view bytes, size_t places) {
  if (bytes_.empty()) {
    width_ = bytes.size();
    bytes_.assign(places * width_, ' ');
  }
  bytes.copy(bytes_.data() + place * width_, std::min(bytes.size(), width_));
}

QString OrderedEntries::FieldSlots::Get(uint32_t place) const {
  // Nothing was ever put, as for the memos when they were not read, so the text is empty.
  if (bytes_.empty()) return QString();
  const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes_.data()) + place * width_;
  QString text(static_cast<qsizetype>(width_), Qt::Uninitialized);
  QChar* out = text.data();
  // Each stored byte becomes exactly one character, so the text is always width_ long.
  for (size_t i = 0; i < width_; ++i) out[i] = QChar(Cp1252CodePoint(from[i]));
  return text;
}

OrderedEntries::OrderedEntries(DataStore& store, bool income, Order order,
                               const std::function<bool(const EntryRow&)>& keep,
                               const std::function<void(int)>& progress, bool with_memo) {
  RecordTable t = income ? store.incomes() : store.expenses();
  t.UseOrder(order);
  std::vector<uint32_t> ordered;
  store.ExitOnFailure(t.OrderedRecNos(&ordered));
  // Where each record comes in the tag's order, by record number (0: not
  // in the tag). The pass in record order puts each kept record in its
  // place, so the entries are read in order afterwards, one after another.
  std::vector<uint32_t> place(static_cast<size_t>(t.RecCount()) + 1, 0);
  for (size_t k = 0; k < ordered.size(); ++k) {
    // Record numbers beyond RecCount are left without a place and so are never kept.
    if (ordered[k] < place.size()) place[ordered[k]] = static_cast<uint32_t>(k + 1);
  }
  entries_.resize(ordered.size());  // recno 0: a place no kept record took
  const int text = income ? store.inc_f().IncDesc : store.exp_f().PayTo;
  ForEachEntry(
      store, income,
      [&](const EntryRow& row, const ScannedRecord& r) {
        // A record is skipped when it has no place in the tag or when keep rejects it; its place
        // then keeps recno 0.
        if (row.recno >= place.size() || place[row.recno] == 0 || !keep(row)) return;
        const uint32_t at = place[row.recno] - 1;
        Entry& e = entries_[at];
        e.row = row;
        e.place = at;
        // ordered.size() is passed on every call, but only the first call uses it to size the
        // block for every place.
        texts_.Put(at, r.Raw(text), ordered.size());
        if (!income && with_memo) {
          e.check = static_cast<int>(r.Long(store.exp_f().CheckNo));
          memos_.Put(at, r.Raw(store.exp_f().EMemo), ordered.size());
        }
      },
      progress);
  // Unfilled places are removed in order, so entries_ stays in the tag's order while each Entry
  // keeps its original place for its texts.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.row.recno == 0; }),
                 entries_.end());
}

}  // namespace kpr
