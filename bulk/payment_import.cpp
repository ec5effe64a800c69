#include "bulk/payment_import.h"

#include <QDir>
#include <vector>

#include "bulk/bulk_steps.h"
#include "data/payment_table.h"
#include "engine/large_buffer.h"
#include "text/date_text.h"

namespace kpr {
std::string PaymentFileIn(const std::string& dir) {
  if (dir.empty()) return "";
  FileSystem* fs = FileSystem::Default();
  const std::string path = ResolvePath(fs, dir, "pmt.dbf");
  return fs->Exists(path) ? path : "";
}

std::string DefaultPaymentFile(const std::string& data_dir) {
  std::string found = PaymentFileIn(data_dir);
  const std::string home = QDir::homePath().toStdString();
  for (const char* sub : {"tarn_bus", "tarn"}) {
    if (found.empty()) found = PaymentFileIn(JoinPath(home, sub));
  }
  return found;
}

namespace {

// Payments whose income records are composed at once: the payment table
// is read in pieces, never held whole (the records made from it are).
constexpr size_t kPieceLines = 8192;

}  // namespace

Status ImportPayments(DataStore& store, const PaymentImportRequest& request,
                      PaymentImportResult* result) {
  *result = PaymentImportResult();
  FileSystem* fs = store.fs();
  const std::string& file = request.payment_file;
  RecordTable incomes = store.incomes();
  const int amount_field = store.inc_f().IncAmt;
  auto in_range = [&](const Payment& p) { return p.date >= request.from && p.date <= request.through; };
  // Each payment's date as the table holds it (a full date: no century
  // window, and its digits are already the stored form) and its amount,
  // checked before INC5 changes.
  auto checked = [&](const Payment& p) -> Status {
    if (p.ymd.size() != 8 || !p.date.isValid()) {
      return Status::InvalidArgument(file + " record " + std::to_string(p.recno) +
                                     ": the date cannot be stored; nothing was imported");
    }
    if (!incomes.AmountFits(amount_field, p.amount)) {
      return Status::InvalidArgument(file + " record " + std::to_string(p.recno) +
                                     ": the amount " + p.amount.ToText("%9.2f").trimmed().toStdString() +
                                     " does not fit INC5's IncAmt field; nothing was imported");
    }
    return Status::OK();
  };

  // One reading: every payment in the range checked and its income record
  // composed, as the income form would store it, before INC5 is touched.
  const IncomeRecord shared{request.account, QDateTime(), QString(), Money(), request.folder,
                           /*IncImp=*/true, /*Archive=*/false};
  PaymentCounts counts;
  long planned = 0;
  std::vector<DataStore::IncomeLine> lines;
  lines.reserve(kPieceLines);
  std::string piece;
  LargeBuffer added;
  auto compose_lines = [&]() -> Status {
    if (lines.empty()) return Status::OK();
    KPR_RETURN_IF_ERROR(store.IncomeImages(shared, lines, &piece));
    added.append(piece);
    lines.clear();
    return Status::OK();
  };
  KPR_RETURN_IF_ERROR(ScanPayments(fs, file, [&](const Payment& p) {
    if (!in_range(p)) return Status::OK();
    KPR_RETURN_IF_ERROR(checked(p));
    ++planned;
    lines.push_back({p.ymd, "Payment on Invoice #" + p.invoice, p.amount});
    return lines.size() >= kPieceLines ? compose_lines() : Status::OK();
  }, &counts));
  KPR_RETURN_IF_ERROR(compose_lines());
  result->deleted = counts.deleted;
  result->undated = counts.undated;

  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Loading Payments");
  ChangeJournal journal(store, "Payment import");
  // The income an earlier import made in the range, whatever its account
  // and folder.
  const int first = DateNumber(request.from), last = DateNumber(request.through);
  const int imp = store.inc_f().IncImp, date_field = store.inc_f().IncDate;
  std::vector<uint32_t> removing;
  LargeBuffer removed;  // their bytes marked deleted
  Status s;
  const Status scanned = incomes.ScanLive([&](const ScannedRecord& r) {
    const char flag = r.Raw(imp)[0];
    if (flag != 'T' && flag != 't' && flag != 'Y' && flag != 'y') return;
    const int date = r.DateNumber(date_field);
    if (date < first || date > last) return;
    if (s.ok()) s = journal.Remember(incomes, r);
    removing.push_back(r.recno());
    removed.append(r.bytes(), incomes.RecordLength());
    removed.data()[removed.size() - incomes.RecordLength()] = '*';
  });
  if (s.ok()) s = scanned;
  if (s.ok()) s = journal.WillAppend(incomes);
  if (!s.ok() || (removing.empty() && planned == 0)) {
    ui.ShowProgress(false, "");
    return s;
  }
  ui.SetProgress(40);
  s = journal.Seal();
  if (!s.ok()) {
    ui.ShowProgress(false, "");
    return s;
  }
  // One write in record order: the earlier import's records marked deleted
  // and the new ones appended, the tags taking the new keys as the old go.
  s = journal.WriteAndAppend(incomes, removing, removed, added);
  ui.SetProgress(80);
  if (s.ok()) s = journal.Finish();
  if (!s.ok()) {
    (void)Abandon(journal, store, s);  // s is the failure to tell
    ui.ShowProgress(false, "");
    return s;
  }
  result->removed = static_cast<long>(removing.size());
  result->imported = planned;
  ui.ShowProgress(false, "");
  return Status::OK();
}

}  // namespace kpr
