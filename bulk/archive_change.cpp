#include "bulk/archive_change.h"

#include <cstring>
#include <vector>

#include "bulk/bulk_steps.h"
#include "engine/large_buffer.h"

namespace kpr {
namespace {

// One table's records in the range whose flag is not yet the mark, found
// by a scan in record order and remembered, with their marked bytes.
struct Marking {
  RecordTable table;
  int date_field;
  int archive_field;
  std::vector<uint32_t> recnos;
  LargeBuffer images;
};

}  // namespace

Status MarkArchive(DataStore& store, bool archive, const QDate& from, const QDate& through,
                   long* marked) {
  *marked = 0;
  if (auto refusal = CheckArchiveRange(from, through)) {
    return Status::InvalidArgument(refusal->toStdString());
  }
  UiServices& ui = store.ui();
  store.OpenExpenses();
  store.OpenIncomes();
  ui.ShowProgress(true, "Archiving Data");
  const int first = DateNumber(from), last = DateNumber(through);
  ChangeJournal journal(store, archive ? "Archive" : "De-archive");
  Marking tables[] = {{store.expenses(), store.exp_f().ExpDate, store.exp_f().Archive, {}, {}},
                      {store.incomes(), store.inc_f().IncDate, store.inc_f().Archive, {}, {}}};
  Status s;
  long in_range = 0;
  for (Marking& m : tables) {
    // Room for every record at once: a year is a large part of the books,
    // and growing piece by piece would copy each image again and again.
    const size_t records = m.table.RecCount();
    journal.Reserve(m.table, records);
    m.recnos.reserve(records);
    m.images.reserve(records * m.table.RecordLength());
    const Status scanned = m.table.ScanLive([&](const ScannedRecord& r) {
      const int date = r.DateNumber(m.date_field);
      if (date < first || date > last) return;
      ++in_range;
      // Every record of the range receives the mark; one that holds it
      // already is not written again.
      const char flag = r.Raw(m.archive_field)[0];
      const bool is_archived = flag == 'T' || flag == 't' || flag == 'Y' || flag == 'y';
      if (is_archived == archive && flag != ' ') return;
      if (s.ok()) s = journal.Remember(m.table, r);
      m.recnos.push_back(r.recno());
      // The flag as a logical field is assigned: its mark, then blanks.
      const std::string_view field = r.Raw(m.archive_field);
      const size_t at = m.images.size() + static_cast<size_t>(field.data() - r.bytes());
      m.images.append(r.bytes(), m.table.RecordLength());
      char* flag_bytes = m.images.data() + at;
      std::memset(flag_bytes, ' ', field.size());
      flag_bytes[0] = archive ? 'T' : 'F';
    });
    if (s.ok()) s = scanned;
  }
  ui.SetProgress(10);
  const long total = journal.remembered();
  if (s.ok() && total > 0) s = journal.Seal();
  // Each table in record order, in large pieces.
  for (Marking& m : tables) {
    if (!s.ok() || m.recnos.empty()) continue;
    s = journal.Write(m.table, m.recnos, m.images);
    if (!s.ok()) s = Abandon(journal, store, s);
    ui.SetProgress(&m == &tables[0] ? 50 : 95);
  }
  if (s.ok() && total > 0) {
    s = journal.Finish();
    if (!s.ok()) s = Abandon(journal, store, s);
  }
  if (s.ok()) {
    ui.SetProgress(100);
    *marked = in_range;
  }
  store.CloseAll();
  ui.ShowProgress(false, "");
  return s;
}

}  // namespace kpr
