#include "bulk/archive_change.h"

#include <cstring>
#include <string_view>

#include "bulk/bulk_steps.h"

namespace kpr {
namespace {

// One table's records in the range whose flag is not yet the mark, found
// by a scan in record order and remembered; where the flag lies in them.
struct Marking {
  RecordTable table;
  int date_field;
  int archive_field;
  long found = 0;
  size_t flag_at = 0;
  size_t flag_width = 0;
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
  Marking tables[] = {{store.expenses(), store.exp_f().ExpDate, store.exp_f().Archive},
                      {store.incomes(), store.inc_f().IncDate, store.inc_f().Archive}};
  Status s;
  long in_range = 0;
  for (Marking& m : tables) {
    // Room for every record at once: a year is a large part of the books,
    // and growing piece by piece would copy each image again and again.
    journal.Reserve(m.table, m.table.RecCount());
    const Status scanned = m.table.ScanLive([&](const ScannedRecord& r) {
      const int date = r.DateNumber(m.date_field);
      if (date < first || date > last) return;
      ++in_range;
      // Every record of the range receives the mark; one that holds it
      // already is not written again.
      const std::string_view flag = r.Raw(m.archive_field);
      const bool is_archived = flag[0] == 'T' || flag[0] == 't' || flag[0] == 'Y' || flag[0] == 'y';
      if (is_archived == archive && flag[0] != ' ') return;
      if (s.ok()) s = journal.Remember(m.table, r);
      ++m.found;
      m.flag_at = static_cast<size_t>(flag.data() - r.bytes());
      m.flag_width = flag.size();
    });
    if (s.ok()) s = scanned;
  }
  ui.SetProgress(10);
  const long total = journal.remembered();
  if (s.ok() && total > 0) s = journal.Seal();
  // Each table in record order, in large pieces, each record as it was
  // with the flag as a logical field is assigned: its mark, then blanks.
  for (Marking& m : tables) {
    if (!s.ok() || m.found == 0) continue;
    s = journal.Rewrite(m.table, [&](char* record) {
      std::memset(record + m.flag_at, ' ', m.flag_width);
      record[m.flag_at] = archive ? 'T' : 'F';
    });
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
