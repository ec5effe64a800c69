#include "export/books_export.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "engine/codepage.h"
#include "engine/large_buffer.h"
#include "export/books_formats.h"

namespace kpr {
namespace {

constexpr size_t kWriteChunk = 1 << 20;

bool IsTrue(std::string_view raw) {
  return !raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
}

// Stored text without its padding (and leading blanks), as UTF-8.
std::string TrimmedUtf8(std::string_view raw) {
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  return Cp1252ToUtf8(raw);
}

// An account or folder as the exports name it.
struct Named {
  std::string name;     // as the chart holds it, trimmed; "" when missing
  bool marked = false;  // taxable or deductible
  std::string journal;  // the journal's account name
};

class NameBook {
 public:
  NameBook(BooksFormat format, bool income, bool assets)
      : format_(format), income_(income), assets_(assets) {}
  void Add(int number, std::string name, bool marked) {
    Named& n = names_[number];
    n.name = std::move(name);
    n.marked = marked;
  }
  // The entry for number, made on first use (a number the chart lacks
  // gets a name of its number alone).
  const Named& Get(int number) {
    Named& n = names_[number];
    if (n.journal.empty() && format_ != BooksFormat::kCsv) {
      n.journal = assets_ ? AssetsAccount(format_, number, n.name)
                          : JournalAccount(format_, income_, number, n.name);
      used_.insert(number);
    }
    return n;
  }
  const std::set<int>& used() const { return used_; }

 private:
  BooksFormat format_;
  bool income_, assets_;
  std::map<int, Named> names_;
  std::set<int> used_;
};

Status ReadChart(RecordTable table, int number_field, int name_field, int marked_field,
                 NameBook* book) {
  return table.ScanLive([&](const ScannedRecord& r) {
    book->Add(static_cast<int>(r.Long(number_field)), TrimmedUtf8(r.Raw(name_field)),
              marked_field >= 0 && IsTrue(r.Raw(marked_field)));
  });
}

// The composed records' indices in date order. The sort is a counting sort
// on the day, stable, so records of one day keep the order they were
// composed in: income before expenses, each in record order.
LargeArray<uint32_t> DateOrder(const LargeArray<uint32_t>& dates) {
  LargeArray<uint32_t> order;
  order.resize_for_overwrite(dates.size());
  if (dates.size() == 0) return order;
  const auto [low, high] = std::minmax_element(dates.begin(), dates.end());
  const uint32_t first_year = *low / 10000;
  // A bucket per possible day (31 a month), from the first year's on.
  auto bucket = [first_year](uint32_t ymd) {
    return ymd == 0 ? 0u : (ymd / 10000 - first_year) * 372 + (ymd / 100 % 100) * 31 + ymd % 100;
  };
  std::vector<uint32_t> count(bucket(*high) + 2, 0);
  for (uint32_t d : dates) ++count[bucket(d) + 1];
  for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
  for (size_t i = 0; i < dates.size(); ++i) order[count[bucket(dates[i])]++] = static_cast<uint32_t>(i);
  return order;
}

// Whether path names, in the data directory, a file the books keep there
// (tables, indexes, group files, the journal of a bulk change, backups).
bool IsBooksFile(const std::string& data_dir, const std::string& path) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) return false;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  if (ec || target.parent_path() != dir) return false;
  std::string name = target.filename().string(), suffix = target.extension().string();
  for (std::string* s : {&name, &suffix}) {
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The journal, its temporary and the replacement list start so.
  if (name.rfind("kpr", 0) == 0) return true;
  for (const char* own : {".dbf", ".ntx", ".cgp", ".bak", ".kprnew", ".kprrestore", ".kprupgrade"}) {
    if (suffix == own) return true;
  }
  return false;
}

}  // namespace

std::optional<BooksFormat> BooksFormatNamed(std::string_view name) {
  for (BooksFormat f : {BooksFormat::kCsv, BooksFormat::kHledger, BooksFormat::kLedger,
                        BooksFormat::kBeancount}) {
    if (name == BooksFormatName(f)) return f;
  }
  return std::nullopt;
}

const char* BooksFormatName(BooksFormat format) {
  switch (format) {
    case BooksFormat::kCsv: return "csv";
    case BooksFormat::kHledger: return "hledger";
    case BooksFormat::kLedger: return "ledger";
    case BooksFormat::kBeancount: return "beancount";
  }
  return "csv";
}

const char* BooksFormatSuffix(BooksFormat format) {
  switch (format) {
    case BooksFormat::kCsv: return ".csv";
    case BooksFormat::kHledger: return ".journal";
    case BooksFormat::kLedger: return ".ledger";
    case BooksFormat::kBeancount: return ".beancount";
  }
  return ".csv";
}

Status ExportBooks(DataStore& store, const BooksExportRequest& request,
                   const std::function<Status(std::string_view)>& write, BooksExportResult* result) {
  *result = BooksExportResult();
  const BooksFormat format = request.format;
  const bool journal = format != BooksFormat::kCsv;
  NameBook incomes_named(format, true, false), expenses_named(format, false, false),
      folders_named(format, false, true);
  KPR_RETURN_IF_ERROR(ReadChart(store.income_accounts(), store.acci_f().AccNo,
                                store.acci_f().AcDesc, store.acci_f().AcDed, &incomes_named));
  KPR_RETURN_IF_ERROR(ReadChart(store.expense_accounts(), store.acc_f().AccNo,
                                store.acc_f().AcDesc, store.acc_f().AcDed, &expenses_named));
  KPR_RETURN_IF_ERROR(
      ReadChart(store.folders(), store.fol_f().FolNo, store.fol_f().FolName, -1, &folders_named));

  const int first = request.from.isValid() ? DateNumberOf(request.from.year(), request.from.month(),
                                                          request.from.day())
                                           : 0;
  const int last = request.through.isValid()
                       ? DateNumberOf(request.through.year(), request.through.month(),
                                      request.through.day())
                       : 99999999;
  const bool ranged = request.from.isValid() || request.through.isValid();
  const std::set<int> folders(request.folders.begin(), request.folders.end());

  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Exporting Books");
  LargeBuffer text;
  LargeArray<uint64_t> starts;  // of each composed record in text
  LargeArray<uint32_t> dates;   // of each composed record
  std::string line;
  int earliest = 0;
  auto add = [&](BooksEntry& e) {
    if (!folders.empty() && folders.count(e.folder) == 0) return;
    if (e.date == 0 && (journal || ranged)) {
      ++result->undated;
      return;
    }
    if (e.date != 0 && (e.date < first || e.date > last)) return;
    NameBook& accounts = e.income ? incomes_named : expenses_named;
    const Named& account = accounts.Get(e.account);
    const Named& folder = folders_named.Get(e.folder);
    e.account_name = account.name;
    e.marked = account.marked;
    e.folder_name = folder.name;
    e.journal_account = account.journal;
    e.assets_account = folder.journal;
    line.clear();
    AppendEntry(format, e, request, &line);
    dates.push_back(static_cast<uint32_t>(e.date));
    starts.push_back(text.size());
    text.append(line);
    if (earliest == 0 || e.date < earliest) earliest = e.date;
    ++(e.income ? result->incomes : result->expenses);
  };

  const DataStore::IncomeFields& fi = store.inc_f();
  std::string desc, payee, memo;
  Status s = store.incomes().ScanLive([&](const ScannedRecord& r) {
    BooksEntry e;
    e.income = true;
    e.date = r.DateNumber(fi.IncDate);
    e.account = static_cast<int>(r.Long(fi.IncAcc));
    e.folder = static_cast<int>(r.Long(fi.FolNo));
    desc = TrimmedUtf8(r.Raw(fi.IncDesc));
    e.text = desc;
    e.cents = r.Amount(fi.IncAmt).cents();
    e.archived = IsTrue(r.Raw(fi.Archive));
    add(e);
  });
  ui.SetProgress(40);
  const DataStore::ExpenseFields& fe = store.exp_f();
  if (s.ok()) {
    s = store.expenses().ScanLive([&](const ScannedRecord& r) {
      BooksEntry e;
      e.date = r.DateNumber(fe.ExpDate);
      e.account = static_cast<int>(r.Long(fe.AccNo));
      e.folder = static_cast<int>(r.Long(fe.FolNo));
      e.check = static_cast<int>(r.Long(fe.CheckNo));
      payee = TrimmedUtf8(r.Raw(fe.PayTo));
      memo = TrimmedUtf8(r.Raw(fe.EMemo));
      e.text = payee;
      e.memo = memo;
      e.cents = r.Amount(fe.Amount).cents();
      e.archived = IsTrue(r.Raw(fe.Archive));
      add(e);
    });
  }
  ui.SetProgress(70);
  if (!s.ok()) {
    ui.ShowProgress(false, "");
    return s;
  }
  starts.push_back(text.size());
  const LargeArray<uint32_t> order = DateOrder(dates);

  // The head: the CSV's column names; beancount's currency and the
  // accounts it must open before their first use.
  std::string out;
  if (format == BooksFormat::kCsv) {
    out.append(CsvHeader());
  } else {
    out.append("; The books of TARN Ledgerline, exported\n\n");
  }
  if (format == BooksFormat::kHledger || format == BooksFormat::kLedger) {
    // Declared, so that the tools' strict checks know every account (and
    // hledger the amounts without a currency, with two decimals).
    if (format == BooksFormat::kHledger) out.append("commodity 1000.00\n");
    for (NameBook* book : {&folders_named, &incomes_named, &expenses_named}) {
      for (int n : book->used()) {
        out.append("account ");
        out.append(book->Get(n).journal);
        out.push_back('\n');
      }
    }
    out.push_back('\n');
  }
  if (format == BooksFormat::kBeancount) {
    out.append("option \"operating_currency\" \"" + request.commodity + "\"\n\n");
    std::string opened;
    std::string date;
    AppendIsoDate(earliest > 0 ? earliest : 19000101, &date);
    for (NameBook* book : {&folders_named, &incomes_named, &expenses_named}) {
      for (int n : book->used()) {
        out.append(date);
        out.append(" open ");
        out.append(book->Get(n).journal);
        out.push_back('\n');
      }
    }
    out.push_back('\n');
  }
  const size_t n = order.size();
  for (size_t i = 0; i < n && s.ok(); ++i) {
    const uint32_t k = order[i];
    out.append(text.data() + starts[k], starts[k + 1] - starts[k]);
    if (out.size() >= kWriteChunk) {
      s = write(out);
      out.clear();
      ui.SetProgress(70 + static_cast<int>(30 * i / n));
    }
  }
  if (s.ok() && !out.empty()) s = write(out);
  ui.ShowProgress(false, "");
  return s;
}

Status ExportBooksToFile(DataStore& store, const BooksExportRequest& request,
                         const std::string& path, BooksExportResult* result) {
  FileSystem* fs = store.fs();
  if (IsBooksFile(store.directory(), path)) {
    return Status::InvalidArgument(path + ": a file of the books may have that name; "
                                   "choose another name or folder");
  }
  // A new file beside the chosen one, made exclusively (never through a
  // link someone planted), put in its place only when whole.
  std::unique_ptr<File> file;
  std::string temp;
  Status s;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = path + ".export-" + std::to_string(QRandomGenerator::system()->generate()) + ".tmp";
    s = fs->Open(temp, OpenMode::kCreateNew, &file);
    if (s.ok() || fs->Kind(temp) == FileSystem::EntryKind::kNone) break;
  }
  if (!s.ok()) return Status::IOError(path + ": cannot be written: " + s.ToString());
  uint64_t at = 0;
  s = ExportBooks(store, request, [&](std::string_view bytes) {
    Status w = file->Write(at, bytes.data(), bytes.size());
    at += bytes.size();
    return w;
  }, result);
  if (s.ok()) s = file->Sync();
  file.reset();
  if (s.ok()) s = fs->Rename(temp, path);
  if (!s.ok()) {
    (void)fs->Remove(temp);  // the failure to tell is s
    return Status::IOError(path + ": not written: " + s.ToString());
  }
  (void)fs->SyncDir(DirName(path));  // the file is whole either way
  return Status::OK();
}

}  // namespace kpr
