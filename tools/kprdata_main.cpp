// kprdata: the installer's and tester's tool for KPR data directories.
#include <QApplication>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bulk/archive_change.h"
#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "bulk/rate_change.h"
#include "data/change_journal.h"
#include "reports/headless_report.h"
#include "reports/profit_chart.h"
#include "reports/profit_report.h"
#include "reports/report_chart.h"
#include "reports/report_export.h"
#include "reports/report_printer.h"
#include "text/clock.h"
#include "data/data_store.h"
#include "engine/engine.h"
#include "data/installed_tables.h"
#include "data/old_data.h"
#include "maint/data_file_copy.h"
#include "maint/file_swap.h"
#include "maint/old_data_upgrade.h"
#include "tools/console_ui.h"
#include "tools/data_check.h"
#include "tools/generated_data.h"
#include "tools/sample_data.h"

namespace kpr {
namespace {

const char kUsage[] =
    "usage: kprdata create DIR\n"
    "       kprdata sample DIR\n"
    "       kprdata generate DIR --incomes N --expenses N [--accounts N] [--folders N]\n"
    "                            [--years N] [--deleted FRACTION] [--seed N] [--payments N]\n"
    "       kprdata dump DIR TABLE [--tag NAME]\n"
    "       kprdata check DIR [--repair]\n"
    "       kprdata reindex DIR\n"
    "       kprdata pack DIR\n"
    "       kprdata recount DIR TABLE\n"
    "       kprdata rate-change DIR --account N --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "                           --old RATE --new RATE\n"
    "       kprdata import-payments DIR PMTFILE --account N --folder N\n"
    "                               --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "       kprdata archive|dearchive DIR --from YYYY-MM-DD --through YYYY-MM-DD\n"
    "       kprdata undo DIR [--yes]\n"
    "       kprdata backup DIR DEST | restore DIR SRC | upgrade DIR OLDDIR\n"
    "       kprdata report DIR chart-of-accounts --chart income|expense\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "       kprdata report DIR income-summary|expense-summary|income-detail|expense-detail|\n"
    "                          general-ledger|weekly-profit|monthly-profit\n"
    "                          [--from YYYY-MM-DD] [--through YYYY-MM-DD]\n"
    "                          [--folders all|N[,N...]] [--account N (details)]\n"
    "                          --format txt|tsv|pdf [--out FILE]\n"
    "                          (weekly-profit|monthly-profit also --format png|svg --out FILE:\n"
    "                          the chart)\n";

// A failure the user must read: printed, exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A wrong command line: the usage is shown too.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A report that cannot run as asked (bad option, no tables): exit status 2.
struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Input a bulk change refuses (unknown account or folder, bad date or
// rate, a reversed range): exit status 2.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A report without lines: exit status 1.
struct NoData {};

void Check(const Status& s) {
  if (!s.ok()) throw Failure(s.message());
}

// --name value pairs after the positional arguments.
std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < args.size(); i += 2) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      throw UsageError("unexpected argument '" + args[i] + "'");
    }
    out[args[i].substr(2)] = args[i + 1];
  }
  return out;
}

uint64_t Number(const std::map<std::string, std::string>& o, const char* name, uint64_t dflt) {
  auto it = o.find(name);
  if (it == o.end()) return dflt;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
  if (it->second.empty() || *end != '\0') {
    throw UsageError("--" + std::string(name) + " needs a whole number, not '" + it->second + "'");
  }
  return v;
}

void NeedTables(DataStore& store) {
  if (!store.DataFilesPresent()) {
    throw Failure(store.directory() + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, FOLDER.dbf, "
                  "INC5.dbf, ACCI.dbf) are not all there");
  }
}

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Every command that writes holds the data directory's lock, as the program
// does for its whole run: never two writers in one directory.
std::unique_ptr<FileLock> LockDataDirectory(const std::string& dir) {
  std::unique_ptr<FileLock> lock;
  Status s = FileSystem::Default()->LockDirectory(dir, &lock);
  if (s.IsBusy()) throw Failure(s.message() + " (TARN Ledgerline or kprdata); nothing was changed");
  Check(s);
  return lock;
}

// What reads a data directory that cannot be written: nothing may be
// mended first, so books that would need it are refused, naming the file.
// Elsewhere missing indexes are re-created, as the program's start does.
void PrepareToRead(DataStore& store) {
  if (!store.read_only()) {
    store.RebuildIndexes(true);
    return;
  }
  if (const auto repair = store.FindRepairNeeded()) {
    throw Failure(store.directory() + ": the data directory is read-only and " + repair->file +
                  " " + repair->reason + "; copy the data directory to a place that can be "
                  "written (or run kprdata check --repair there)");
  }
}

void PrintNotes(const Engine& engine) {
  for (const auto& note : engine.notes()) std::fprintf(stderr, "kprdata: %s\n", note.c_str());
}

// Inspection: the table is opened for reading only, so nothing is mended
// or rebuilt; what the engine found is said on stderr.
int Dump(DataStore& store, const std::string& name, const std::map<std::string, std::string>& o) {
  Engine& engine = store.engine();
  OpenOptions read_only;
  read_only.read_only = true;
  Table* t = engine.Open(name, read_only);
  if (t == nullptr) throw Failure(engine.error_message());
  PrintNotes(engine);
  auto tag = o.find("tag");
  if (tag != o.end()) {
    Tag* g = t->FindTag(tag->second);
    if (g == nullptr && !t->index_problem().empty()) {
      throw Failure(t->file_name() + ": index tag " + tag->second +
                    " cannot be used: " + t->index_problem() + "; run kprdata reindex");
    }
    if (g == nullptr) throw Failure(t->file_name() + ": no index tag named " + tag->second);
    t->SelectTag(g);
  }
  std::string line = "recno\tdeleted";
  for (const auto& f : t->fields()) line += "\t" + f.name;
  std::printf("%s\n", line.c_str());
  for (int r = t->Top(); r != Table::kEndOfFile; r = t->Skip(1)) {
    line = std::to_string(t->RecNo()) + "\t" + (t->Deleted() ? "*" : "");
    for (size_t i = 0; i < t->fields().size(); ++i) line += "\t" + Trim(t->Text(static_cast<int>(i)));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (engine.error_code() < 0) throw Failure(engine.error_message());
  return 0;
}

// A table whose header disagrees with its file is refused at its open, so
// pack never drops records it was not told of.
int Pack(DataStore& store) {
  Engine& engine = store.engine();
  store.RebuildIndexes(true);
  engine.set_access_mode(1);
  for (const char* name : {"INC5", "FOLDER", "EXP5", "ACC", "ACCI"}) {
    Table* t = engine.Open(name);
    PrintNotes(engine);
    if (t == nullptr) throw Failure(engine.error_message());
    const uint32_t before = t->RecCount();
    Status packed = t->Pack();
    // Removed records renumber the rest: the last bulk change's undo ends.
    if (!packed.ok() || t->RecCount() != before) EndUndo(store);
    Check(packed);
    Check(engine.Close(t));
  }
  engine.set_access_mode(0);
  return 0;
}

// kprdata recount DIR TABLE: the deliberate mending of a record count that
// disagrees with the file (see DbfTable::Recount).
int Recount(DataStore& store, const std::string& name) {
  std::string file = name;
  if (BaseName(file).find('.') == std::string::npos) file += ".dbf";
  const std::string path = ResolvePath(FileSystem::Default(), store.directory(), file);
  std::string done;
  Check(DbfTable::Recount(FileSystem::Default(), path, &done));
  std::printf("%s\n", done.c_str());
  return 0;
}

// A date given as YYYY-MM-DD.
QDate ReportDate(const std::string& text, const char* option) {
  const QDate d = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
  if (!d.isValid()) throw ReportError(std::string(option) + " needs a date YYYY-MM-DD, not '" + text + "'");
  return d;
}

// --folders all|N[,N...]: as if those folders were chosen in the folder
// window (all: All, then Run), so in folder-number order.
std::vector<int> ReportFolders(DataStore& store, const std::string& option) {
  const std::vector<int> existing = FolderNumbers(store);
  if (existing.empty()) throw ReportError("Create folders before running reports");
  if (option == "all") return existing;
  std::vector<int> chosen;
  for (const QString& part : QString::fromStdString(option).split(',')) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (!ok) throw ReportError("--folders needs all or folder numbers, not '" + option + "'");
    if (std::find(existing.begin(), existing.end(), n) == existing.end()) {
      throw ReportError("no folder " + std::to_string(n));
    }
    chosen.push_back(n);
  }
  std::vector<int> out;
  for (int n : existing) {
    if (std::find(chosen.begin(), chosen.end(), n) != chosen.end()) out.push_back(n);
  }
  return out;
}

// kprdata report DIR chart-of-accounts --chart income|expense --format
// txt|tsv|pdf [--out FILE]: the bytes the viewer's export writes, or the pages
// its Print writes to a PDF file when no printer is installed.
int Report(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw ReportError("report needs DIR and a report name");
  const std::string name = args[2];
  const bool chart_report = name == "chart-of-accounts";
  const bool summary = name == "income-summary" || name == "expense-summary";
  const bool detail = name == "income-detail" || name == "expense-detail";
  const bool ledger = name == "general-ledger";
  const bool profit = name == "weekly-profit" || name == "monthly-profit";
  if (!chart_report && !summary && !detail && !ledger && !profit) {
    throw ReportError("unknown report '" + name + "'");
  }
  std::map<std::string, std::string> o;
  try {
    o = Options(args, 3);
  } catch (const UsageError& e) {
    throw ReportError(e.what());
  }
  for (const auto& [k, v] : o) {
    const bool known = k == "format" || k == "out" || (chart_report && k == "chart") ||
                       ((summary || detail || ledger || profit) &&
                        (k == "from" || k == "through" || k == "folders")) ||
                       (detail && k == "account");
    if (!known) throw ReportError("unknown option --" + k + " for " + name);
  }
  const std::string chart = o.count("chart") ? o.at("chart") : "";
  const std::string format = o.count("format") ? o.at("format") : "";
  if (chart_report && chart != "income" && chart != "expense") {
    throw ReportError("--chart must be income or expense");
  }
  const bool chart_file = format == "png" || format == "svg";
  if (format != "txt" && format != "tsv" && format != "pdf" && !(profit && chart_file)) {
    throw ReportError(profit ? "--format must be txt, tsv, pdf, png or svg"
                             : "--format must be txt, tsv or pdf");
  }
  if ((format == "pdf" || chart_file) && !o.count("out")) {
    throw ReportError("--format " + format + " needs --out FILE");
  }
  if (!store.DataFilesPresent()) {
    throw ReportError(store.directory() + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, "
                      "FOLDER.dbf, INC5.dbf, ACCI.dbf) are not all there");
  }
  PrepareToRead(store);
  store.OpenSettings();
  store.LoadSettings();
  store.CloseAll();
  QPrinter printer(QPrinter::HighResolution);
  const QFont font = ReportFontFrom(QGuiApplication::font(), store.Settings);
  std::unique_ptr<ReportDocument> doc;
  ProfitPeriods periods;
  if (chart_report) {
    doc = BuildChartOfAccountsDocument(store, chart == "income", &printer, font);
  } else {
    // The program's start-up range unless given: this month.
    const QDate today = Clock::Today();
    const QDate from = o.count("from") ? ReportDate(o.at("from"), "--from")
                                       : QDate(today.year(), today.month(), 1);
    const QDate through = o.count("through") ? ReportDate(o.at("through"), "--through")
                                             : from.addMonths(1).addDays(-1);
    if (from > through) throw ReportError("--from is after --through");
    const std::vector<int> folders = ReportFolders(store, o.count("folders") ? o.at("folders") : "all");
    if (profit) {
      doc = BuildProfitDocument(store, name == "weekly-profit", folders, from, through, &printer,
                                font, &periods);
    } else if (ledger) {
      doc = BuildGeneralLedgerDocument(store, folders, from, through, &printer, font);
    } else if (summary) {
      doc = BuildSummaryDocument(store, name == "income-summary", folders, from, through, &printer,
                                 font);
    } else {
      std::optional<int> account;
      if (o.count("account")) {
        bool ok = false;
        account = QString::fromStdString(o.at("account")).toInt(&ok);
        if (!ok) throw ReportError("--account needs an account number, not '" + o.at("account") + "'");
      }
      Status s = BuildDetailDocument(store, name == "income-detail", folders, from, through, account,
                                     &printer, font, &doc);
      if (!s.ok()) throw ReportError(s.message());
    }
  }
  if (doc->Empty()) throw NoData{};
  const QString out = o.count("out") ? QString::fromStdString(o.at("out")) : QString();
  if (chart_file) {
    const std::unique_ptr<QChart> chart = MakeProfitChart(periods, font);
    if (!SaveChart(*chart, format == "png" ? ChartFormat::kPng : ChartFormat::kSvg, out)) {
      throw Failure("Unable to save to: " + o.at("out"));
    }
    return 0;
  }
  if (format == "pdf") {
    if (!PrintReportToPdf(*doc, font, &printer, out)) throw Failure("Unable to save to: " + o.at("out"));
    return 0;
  }
  const ExportLayout layout = format == "txt" ? ExportLayout::kText : ExportLayout::kTabs;
  if (out.isEmpty()) {
    const QByteArray bytes = ExportBytes(*doc, layout);
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return SaveExport(*doc, layout, out, store.ui()) ? 0 : 1;
}


// The options of a bulk change: only these, each once.
std::map<std::string, std::string> BulkOptions(const std::vector<std::string>& args, size_t from,
                                               std::initializer_list<const char*> known) {
  std::map<std::string, std::string> o;
  try {
    o = Options(args, from);
  } catch (const UsageError& e) {
    throw BadInput(e.what());
  }
  for (const auto& [k, v] : o) {
    if (std::find_if(known.begin(), known.end(), [&](const char* n) { return k == n; }) == known.end()) {
      throw BadInput("unknown option --" + k);
    }
  }
  for (const char* n : known) {
    if (!o.count(n)) throw BadInput(std::string("--") + n + " is needed");
  }
  return o;
}

QDate BulkDate(const std::map<std::string, std::string>& o, const char* name) {
  const QDate d = QDate::fromString(QString::fromStdString(o.at(name)), "yyyy-MM-dd");
  if (!d.isValid()) throw BadInput(std::string("--") + name + " needs a date YYYY-MM-DD, not '" + o.at(name) + "'");
  return d;
}

int BulkNumber(const std::map<std::string, std::string>& o, const char* name) {
  const std::string& v = o.at(name);
  int n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
    throw BadInput(std::string("--") + name + " needs a whole number, not '" + v + "'");
  }
  return n;
}

// A rate as typed: digits with a '.' whatever the locale says.
double BulkRate(const std::map<std::string, std::string>& o, const char* name) {
  const std::string& v = o.at(name);
  double d = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
    throw BadInput(std::string("--") + name + " needs a rate such as 0.3500, not '" + v + "'");
  }
  return d;
}

// Whether the open table (in number order) holds a live record numbered n.
bool HasNumber(RecordTable table, int n) {
  table.UseOrder(Order::kByNumber);
  return table.SeekNumber(n) == Position::kOnRecord;
}

// As the program's start does: missing indexes re-created, a change that
// did not finish rolled back.
void PrepareForChange(DataStore& store) {
  NeedTables(store);
  store.RebuildIndexes(true);
  std::string what;
  Check(RecoverUnfinishedChange(store, &what));
  if (!what.empty()) std::printf("%s\n", what.c_str());
}

int RateChange(DataStore& store, const std::vector<std::string>& args) {
  const auto o = BulkOptions(args, 2, {"account", "from", "through", "old", "new"});
  RateChangeRequest r;
  r.account = BulkNumber(o, "account");
  r.from = BulkDate(o, "from");
  r.through = BulkDate(o, "through");
  r.old_rate = BulkRate(o, "old");
  r.new_rate = BulkRate(o, "new");
  if (auto refusal = CheckRateChange(r)) throw BadInput(refusal->toStdString());
  PrepareForChange(store);
  store.OpenExpenseAccounts();
  if (!HasNumber(store.expense_accounts(), r.account)) {
    throw BadInput("no expense account " + std::to_string(r.account));
  }
  store.OpenExpenses();
  long changed = 0;
  Status s = ApplyRateChange(store, r, &changed);
  store.CloseAll();
  Check(s);
  std::printf("%ld expense records changed\n", changed);
  return 0;
}

int ImportPaymentsCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw BadInput("import-payments needs DIR and PMTFILE");
  const auto o = BulkOptions(args, 3, {"account", "folder", "from", "through"});
  PaymentImportRequest r;
  r.payment_file = args[2];
  r.account = BulkNumber(o, "account");
  r.folder = BulkNumber(o, "folder");
  r.from = BulkDate(o, "from");
  r.through = BulkDate(o, "through");
  if (r.from > r.through) throw BadInput("Beginning date must be on or before end date.");
  PrepareForChange(store);
  store.OpenIncomes();
  store.OpenFolders();
  store.OpenIncomeAccounts();
  if (!HasNumber(store.income_accounts(), r.account)) {
    throw BadInput("no income account " + std::to_string(r.account));
  }
  if (!HasNumber(store.folders(), r.folder)) throw BadInput("no folder " + std::to_string(r.folder));
  PaymentImportResult result;
  Status s = ImportPayments(store, r, &result);
  store.CloseAll();
  if (s.IsNotFound() || s.IsIOError()) throw Failure("Unable to Open " + r.payment_file + " (" + s.message() + ")");
  if (s.IsCorruption()) {
    throw Failure(r.payment_file + " is not a valid VANTO Payment file. (" + s.message() + ")");
  }
  Check(s);
  std::printf("%ld income records of an earlier import removed, %ld payments imported\n",
              result.removed, result.imported);
  if (result.undated > 0) std::printf("%ld payments without a date were not imported\n", result.undated);
  if (result.deleted > 0) std::printf("%ld deleted payments were not imported\n", result.deleted);
  return 0;
}

int ArchiveCommand(DataStore& store, const std::vector<std::string>& args, bool archive) {
  const auto o = BulkOptions(args, 2, {"from", "through"});
  const QDate from = BulkDate(o, "from"), through = BulkDate(o, "through");
  if (auto refusal = CheckArchiveRange(from, through)) throw BadInput(refusal->toStdString());
  PrepareForChange(store);
  long marked = 0;
  Check(MarkArchive(store, archive, from, through, &marked));
  std::printf("%ld records %s\n", marked, archive ? "archived" : "de-archived");
  return 0;
}

int Undo(DataStore& store, const std::vector<std::string>& args) {
  const bool yes = args.size() == 3 && args[2] == "--yes";
  if (args.size() != 2 && !yes) throw BadInput("undo takes DIR and --yes");
  PrepareForChange(store);
  const std::optional<UndoableChange> change = LastBulkChange(store);
  if (!change) throw Failure("There is no bulk change to undo");
  std::printf("%s\n", UndoQuestion(*change).toUtf8().constData());
  if (!yes) {
    std::printf("Undo? [y/N] ");
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    if (answer != "y" && answer != "Y" && answer != "yes") {
      std::printf("Nothing was undone\n");
      return 1;
    }
  }
  long restored = 0;
  Check(UndoLastBulkChange(store, &restored));
  std::printf("%ld records put back\n", restored);
  return 0;
}

// kprdata backup DIR DEST, restore DIR SRC, upgrade DIR OLDDIR: the File
// Maintenance page's operations; no other medium can be asked for, and the
// upgrade's warning is taken as answered by the command itself.
int MaintenanceCommand(DataStore& store, const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  if (args.size() != 3) throw BadInput(cmd + " needs DIR and one directory");
  const std::string& other = args[2];
  FileSystem* fs = FileSystem::Default();
  NeedTables(store);
  if (!QFileInfo(QString::fromStdString(other)).isDir()) throw BadInput(other + ": not a directory");
  if (cmd == "restore") {
    for (const char* t : CopiedTables()) {
      if (FindBackupFile(fs, other, t).empty()) {
        throw BadInput("Unable to find " + JoinPath(other, std::string(t) + ".bak"));
      }
    }
  }
  if (cmd == "upgrade") {
    std::vector<std::string> missing;
    FindOldDataFiles(fs, other, &missing);
    if (!missing.empty()) {
      std::string names;
      for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
      throw BadInput("Data files not found in " + other + " (missing: " + names + ")");
    }
  }
  // A backup only reads the tables (and needs no index).
  if (cmd != "backup" || !store.read_only()) store.RebuildIndexes(true);
  const QString dir = QString::fromStdString(other);
  bool done = false;
  if (cmd == "backup") done = BackupDataFiles(store, dir, MediaHooks{});
  if (cmd == "restore") done = RestoreDataFiles(store, dir, MediaHooks{});
  if (cmd == "upgrade") done = ConvertOldData(store, dir, /*confirmed=*/true);
  return done ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2 && !args.empty() && args[0] == "report") throw ReportError("report needs DIR");
  if (args.size() < 2) throw UsageError("missing command or directory");
  const std::string& cmd = args[0];
  const std::string& dir = args[1];
  ConsoleUi ui;
  const bool repair = cmd == "check" && args.size() == 3 && args[2] == "--repair";
  const bool writes = cmd == "create" || cmd == "sample" || cmd == "generate" ||
                      cmd == "reindex" || cmd == "pack" || cmd == "recount" ||
                      cmd == "rate-change" || cmd == "import-payments" || cmd == "archive" ||
                      cmd == "dearchive" || cmd == "undo" || cmd == "restore" ||
                      cmd == "upgrade" || repair;
  // A report and a backup re-create missing indexes first where they may;
  // in a directory that cannot be written they only read.
  const bool may_write = writes || cmd == "report" || cmd == "backup";
  FileSystem* fs = FileSystem::Default();
  Status writable;
  if (may_write && fs->Exists(dir)) writable = fs->CheckWritable(dir);
  const bool read_only = ReadOnlyFailure(writable);
  if (read_only && writes) {
    throw Failure(dir + ": the data directory is read-only (" +
                  std::strerror(writable.sys_error()) + "); " + cmd +
                  " would change it, so nothing was done");
  }
  // Every command that writes holds the lock for its run.
  std::unique_ptr<FileLock> lock;
  if (cmd == "create" || cmd == "sample" || cmd == "generate") {
    Check(fs->CreateDir(dir));
    lock = LockDataDirectory(dir);
  } else if (may_write && !read_only && fs->Exists(dir)) {
    lock = LockDataDirectory(dir);
  }
  if (cmd == "create") {
    if (args.size() != 2) throw UsageError("create takes only DIR");
    Check(CreateEmptyTables(FileSystem::Default(), dir));
    DataStore store(dir, &ui);
    store.RebuildIndexes(false);
    return 0;
  }
  if (cmd == "sample") {
    if (args.size() != 2) throw UsageError("sample takes only DIR");
    Check(WriteSampleData(dir));
    return 0;
  }
  if (cmd == "generate") {
    const auto o = Options(args, 2);
    for (const auto& [k, v] : o) {
      static const char* known[] = {"incomes", "expenses", "accounts", "folders", "years",
                                    "deleted", "seed",     "payments"};
      if (std::find_if(std::begin(known), std::end(known),
                       [&](const char* n) { return k == n; }) == std::end(known)) {
        throw UsageError("unknown option --" + k);
      }
    }
    GenerateOptions g;
    g.incomes = Number(o, "incomes", 0);
    g.expenses = Number(o, "expenses", 0);
    g.accounts = static_cast<int>(Number(o, "accounts", 40));
    g.folders = static_cast<int>(Number(o, "folders", 8));
    g.years = static_cast<int>(Number(o, "years", 3));
    g.seed = Number(o, "seed", 1);
    g.payments = Number(o, "payments", 0);
    if (o.count("deleted")) {
      char* end = nullptr;
      g.deleted = std::strtod(o.at("deleted").c_str(), &end);
      if (*end != '\0' || g.deleted < 0 || g.deleted > 1) {
        throw UsageError("--deleted needs a fraction from 0 to 1");
      }
    }
    Check(WriteGeneratedData(dir, g));
    return 0;
  }

  // A restore or upgrade that a crash cut short is finished first, as the
  // program does when it starts.
  if (lock != nullptr && cmd != "report" && cmd != "backup") {
    bool finished = false;
    Check(FinishReplace(fs, dir, &finished));
    if (finished) std::printf("%s: a restore or upgrade that did not finish was completed\n", dir.c_str());
  }
  DataStore store(dir, &ui);
  store.engine().set_exit_handler([](const std::string& message) { throw Failure(message); });
  store.set_read_only(read_only);
  if (cmd == "dump") {
    if (args.size() < 3) throw UsageError("dump needs DIR and TABLE");
    NeedTables(store);
    return Dump(store, args[2], Options(args, 3));
  }
  if (cmd == "check") {
    if (args.size() != 2 && !repair) throw UsageError("check takes DIR and --repair");
    NeedTables(store);
    if (repair) {
      std::string what;
      Check(RecoverUnfinishedChange(store, &what));
      if (!what.empty()) std::printf("%s\n", what.c_str());
    }
    auto problems = CheckDataDirectory(dir);
    if (auto j = ReadJournal(store); j && !j->finished) {
      problems.push_back(JoinPath(dir, ChangeJournal::kFileName) + ": a " + j->name.toStdString() +
                         " that did not finish (kprdata check --repair rolls it back)");
    }
    if (fs->Exists(JoinPath(dir, kReplaceListName))) {
      problems.push_back(JoinPath(dir, kReplaceListName) +
                         ": a restore or upgrade that did not finish (kprdata check --repair "
                         "completes it)");
    }
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) return 1;
    std::printf("%s: tables and indexes agree\n", dir.c_str());
    return 0;
  }
  if (cmd == "reindex") {
    NeedTables(store);
    store.RebuildIndexes(false);
    return 0;
  }
  if (cmd == "pack") {
    PrepareForChange(store);
    return Pack(store);
  }
  if (cmd == "rate-change") return RateChange(store, args);
  if (cmd == "import-payments") return ImportPaymentsCommand(store, args);
  if (cmd == "archive" || cmd == "dearchive") return ArchiveCommand(store, args, cmd == "archive");
  if (cmd == "undo") return Undo(store, args);
  if (cmd == "backup" || cmd == "restore" || cmd == "upgrade") return MaintenanceCommand(store, args);
  if (cmd == "recount") {
    if (args.size() != 3) throw UsageError("recount needs DIR and TABLE");
    return Recount(store, args[2]);
  }
  if (cmd == "report") return Report(store, args);
  throw UsageError("unknown command '" + cmd + "'");
}

}  // namespace
}  // namespace kpr

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Reports measure fonts and charts are scene items, which needs a widget
  // application (no window is shown).
  const bool report = !args.empty() && args[0] == "report";
  if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app;  // locale and text codecs as the program has them
  if (report) {
    app = std::make_unique<QApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  try {
    return kpr::Run(args);
  } catch (const kpr::NoData&) {
    std::fprintf(stderr, "Report contains no data.\n");
    return 1;
  } catch (const kpr::ReportError& e) {
    std::fprintf(stderr, "kprdata: %s\n%s", e.what(), kpr::kUsage);
    return 2;
  } catch (const kpr::BadInput& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 2;
  } catch (const kpr::UsageError& e) {
    std::fprintf(stderr, "kprdata: %s\n%s", e.what(), kpr::kUsage);
    return 1;
  } catch (const kpr::Failure& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kprdata: %s\n", e.what());
    return 1;
  }
}
