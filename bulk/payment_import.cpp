#include "bulk/payment_import.h"

#include <QDir>
#include <vector>

#include "bulk/bulk_steps.h"
#include "data/payment_table.h"
#include "text/conversion_error.h"
#include "text/clock.h"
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

Status ImportPayments(DataStore& store, const PaymentImportRequest& request,
                      PaymentImportResult* result) {
  *result = PaymentImportResult();
  // Every payment is read and checked before INC5 changes.
  PaymentTable payments;
  KPR_RETURN_IF_ERROR(ReadPaymentTable(store.engine().fs(), request.payment_file, &payments));
  result->deleted = payments.deleted;
  result->undated = payments.undated;
  RecordTable incomes = store.incomes();
  const int amount_field = store.inc_f.IncAmt;
  std::vector<DataStore::IncomeLine> lines;
  lines.reserve(payments.payments.size());
  const int this_year = Clock::Today().year();
  for (const Payment& p : payments.payments) {
    if (p.date < request.from || p.date > request.through) continue;
    DataStore::IncomeLine line;
    try {
      line.ymd = DateToYmd(p.date, this_year);
    } catch (const ConversionError& e) {
      return Status::InvalidArgument(request.payment_file + " record " + std::to_string(p.recno) +
                                     ": " + e.message().toStdString());
    }
    if (!incomes.AmountFits(amount_field, p.amount)) {
      return Status::InvalidArgument(request.payment_file + " record " + std::to_string(p.recno) +
                                     ": the amount " + p.amount.ToText("%9.2f").trimmed().toStdString() +
                                     " does not fit INC5's IncAmt field; nothing was imported");
    }
    line.description = "Payment on Invoice #" + p.invoice;
    line.amount = p.amount;
    lines.push_back(std::move(line));
  }
  // The new records, composed as the income form would store them.
  store.Income = IncomeRecord{request.account, QDateTime(), QString(), Money(), request.folder,
                              /*IncImp=*/true, /*Archive=*/false};
  std::string appended;
  Status composed = store.IncomeImages(lines, &appended);
  store.engine().ClearError();
  KPR_RETURN_IF_ERROR(composed);

  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Loading Payments");
  ChangeJournal journal(store, "Payment import");
  // The income an earlier import made in the range, whatever its account
  // and folder.
  const int first = DateNumber(request.from), last = DateNumber(request.through);
  const int imp = store.inc_f.IncImp, date_field = store.inc_f.IncDate;
  std::vector<uint32_t> removing;
  std::string removed;  // their bytes marked deleted
  // Room for as many as are imported, without growing piece by piece.
  removed.reserve(lines.size() * incomes.RecordLength());
  Status s;
  incomes.ScanLive([&](const ScannedRecord& r) {
    const char flag = r.Raw(imp)[0];
    if (flag != 'T' && flag != 't' && flag != 'Y' && flag != 'y') return;
    const int date = r.DateNumber(date_field);
    if (date < first || date > last) return;
    if (s.ok()) s = journal.Remember(incomes, r);
    removing.push_back(r.recno());
    removed.append(r.bytes(), incomes.RecordLength());
    removed[removed.size() - incomes.RecordLength()] = '*';
  });
  if (s.ok()) s = journal.WillAppend(incomes);
  if (!s.ok() || (removing.empty() && lines.empty())) {
    ui.ShowProgress(false, "");
    return s;
  }
  s = journal.Seal();
  if (!s.ok()) {
    ui.ShowProgress(false, "");
    return s;
  }
  // In record order, in large pieces: the earlier import's records marked
  // deleted, then the new ones appended.
  if (!removing.empty()) s = journal.Write(incomes, removing, removed);
  ui.SetProgress(40);
  if (s.ok() && !lines.empty()) s = journal.Append(incomes, appended);
  ui.SetProgress(80);
  if (s.ok()) s = journal.Finish();
  if (!s.ok()) {
    Abandon(journal, store, s);
    ui.ShowProgress(false, "");
    return s;
  }
  result->removed = static_cast<long>(removing.size());
  result->imported = static_cast<long>(lines.size());
  if (result->removed > 0) store.PackPending = true;
  ui.ShowProgress(false, "");
  return Status::OK();
}

}  // namespace kpr
