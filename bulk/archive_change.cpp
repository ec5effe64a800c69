#include "bulk/archive_change.h"

#include <vector>

#include "bulk/bulk_steps.h"

namespace kpr {
namespace {

// One table's records in the range whose flag is not yet the mark, found
// by a scan in record order and remembered.
struct Marking {
  RecordTable table;
  int date_field;
  int archive_field;
  std::vector<uint32_t> recnos;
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
  Marking tables[] = {{store.expenses(), store.exp_f.ExpDate, store.exp_f.Archive, {}},
                      {store.incomes(), store.inc_f.IncDate, store.inc_f.Archive, {}}};
  Status s;
  long in_range = 0;
  for (Marking& m : tables) {
    m.table.ScanLive([&](const ScannedRecord& r) {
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
    });
  }
  ui.SetProgress(10);
  const long total = journal.remembered();
  if (s.ok() && total > 0) s = journal.Seal();
  long done = 0;
  int shown = 10;
  for (Marking& m : tables) {
    for (size_t i = 0; s.ok() && i < m.recnos.size(); ++i) {
      s = GoTo(store, m.table, m.recnos[i]);
      if (s.ok()) s = m.table.SetLogical(m.archive_field, archive);
      if (s.ok()) s = m.table.Flush();
      if (!s.ok()) s = Abandon(journal, store, s);
      const int step = 10 + static_cast<int>(++done * 90 / total);
      if (step != shown) ui.SetProgress(shown = step);
    }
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
