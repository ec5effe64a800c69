/*
 * Runs each bulk benchmark step against the data directory held in dir_. Most steps build a
 * Session, call one bulk or statement operation on its store, and report rows plus the file-system
 * time breakdown in detail. WritePayments and WriteStatement write input files from a SplitMix64
 * stream with a fixed seed, so equal arguments give equal files. CopyFloor copies table files with
 * plain POSIX calls to give a baseline, and Fingerprint hashes live records so the tables can be
 * compared before a change and after its undo. Every failure, whether a Status, the store's fatal
 * exit or an errno, leaves as std::runtime_error.
 */
#include "bench/bulk_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "bench/timed_file_system.h"
#include "bulk/archive_change.h"
#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "bulk/rate_change.h"
#include "data/statement_tables.h"
#include "statement/statement_import.h"
#include "statement/statement_preview.h"
#include "statement/statement_reader.h"
#include "data/data_store.h"
#include "engine/dbf_header.h"
#include "engine/dbf_table.h"
#include "tools/console_ui.h"
#include "tools/data_check.h"

namespace kpr::bench {
namespace {

// Turns a failed Status into std::runtime_error carrying its message, so a step fails the same way
// as through the store's exit handler.
void ThrowIfFailed(const Status& s) {
  if (!s.ok()) throw std::runtime_error(s.message());
}

// A data store whose fatal end becomes an exception, on a file system that
// times its calls: Detail says where the time since the start went.
struct Session {
  // Members are built in declaration order, so start, fs and ui exist before store takes the
  // addresses of ui and fs; the exit handler turns what would end the store into an exception
  // thrown out of the step.
  explicit Session(const std::string& dir) : store(dir, &ui, &fs) {
    store.SetExitHandler([](const std::string& m) { throw std::runtime_error(m); });
  }
  // Hands TimedFileSystem's Breakdown the seconds elapsed since start and returns its text.
  std::string Detail() const {
    return fs.Breakdown(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Declared first, so it is set before the store is built and the total in Detail covers the
  // store's construction as well as the step.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  TimedFileSystem fs;
  ConsoleUi ui;
  DataStore store;
};

// Where a plain copy's time goes.
struct CopyTimes {
  // Seconds summed across every file one CopyFloor call copies: read calls, write loops and fsync
  // calls kept apart.
  double read = 0, write = 0, sync = 0;
};

// SplitMix64, the same on every machine.
uint64_t Next(uint64_t* s) {
  uint64_t z = (*s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Full path of a table's .dbf file within dir, as ResolvePath finds it on the default file system.
std::string TablePath(const std::string& dir, const std::string& table) {
  return ResolvePath(FileSystem::Default(), dir, table + ".dbf");
}

// Copies src to dst in large pieces and forces dst to disk; bytes copied.
uint64_t CopyFile(const std::string& src, const std::string& dst, CopyTimes* times) {
  using Clock = std::chrono::steady_clock;
  // Seconds elapsed since t, as a double.
  auto since = [](Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
  };
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error(src + ": " + std::strerror(errno));
  const int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // When dst cannot be created, the source descriptor is closed before throwing.
  if (out < 0) {
    ::close(in);
    throw std::runtime_error(dst + ": " + std::strerror(errno));
  }
  // One 1 MiB buffer is reused for every read.
  std::vector<char> buf(1u << 20);
  uint64_t total = 0;
  // Errors are recorded rather than thrown inside the loop, so it can leave and both descriptors
  // still get closed below.
  std::string error;
  for (;;) {
    const auto read_start = Clock::now();
    // read returns 0 at end of file and may return fewer bytes than asked; the loop runs until 0
    // or an error.
    const ssize_t n = ::read(in, buf.data(), buf.size());
    times->read += since(read_start);
    // A read interrupted by a signal is retried; its time was still counted.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = src + ": " + std::strerror(errno);
    if (n <= 0) break;
    const auto write_start = Clock::now();
    // write may take only part of the buffer, so the rest is offered again from done: n = 1048576
    // and a first write of 600000 leaves 448576 for the next call.
    for (ssize_t done = 0; done < n && error.empty();) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write of 0 is taken as an error so the loop cannot spin forever.
      if (w <= 0) error = dst + ": " + std::strerror(errno);
      if (w > 0) done += w;
    }
    times->write += since(write_start);
    if (!error.empty()) break;
    // Only a piece written in full is added to the byte total.
    total += static_cast<uint64_t>(n);
  }
  const auto sync_start = Clock::now();
  // fsync runs only after a clean copy, so the sync time is the cost of forcing the written data
  // to disk.
  if (error.empty() && ::fsync(out) != 0) error = dst + ": " + std::strerror(errno);
  times->sync += since(sync_start);
  ::close(in);
  ::close(out);
  // Thrown only after both closes, with the first error's message.
  if (!error.empty()) throw std::runtime_error(error);
  return total;
}

}  // namespace

// Lays out the three fields, starts the writer, then refills one record buffer per payment; each
// field is copied in at its offset, so bytes no field covers keep the spaces rec started with.
StepOutcome BulkSteps::WritePayments(const std::string& path, uint64_t n, const QDate& from,
                                     const QDate& through) {
  const DbfField pdate{"PDATE", 'D', 8, 0, 0}, pamt{"PAMT", 'N', 10, 2, 0},
      ivno{"IVNO", 'C', 8, 0, 0};
  DbfHeader h;
  ThrowIfFailed(DbfHeader::Layout({pdate, pamt, ivno}, &h));
  FileSystem* fs = FileSystem::Default();
  // Throws so an existing file is left as it is.
  if (fs->Exists(path)) throw std::runtime_error(path + ": exists already");
  std::unique_ptr<DbfWriter> w;
  ThrowIfFailed(DbfWriter::Start(fs, path, EncodeDbfHeader(h), h.record_length, &w));
  // Inclusive day count: from 1st through 31st of a month gives 31, so the offsets 0 to 30 below
  // reach every day.
  const int64_t days = from.daysTo(through) + 1;
  // Fixed seed: the same n and dates give the same file on any machine.
  uint64_t seed = 7;
  std::string rec(h.record_length, ' ');
  for (uint64_t i = 0; i < n; ++i) {
    const QDate d = from.addDays(static_cast<int64_t>(Next(&seed) % static_cast<uint64_t>(days)));
    // Amounts run from 100 to 200099 cents, that is 1.00 to 2000.99.
    const uint64_t cents = Next(&seed) % 200000 + 100;
    char text[32];
    // Dates go in as YYYYMMDD, the eight characters of the D field.
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year(), d.month(), d.day());
    std::memcpy(&rec[h.fields[0].offset], text, 8);
    // %10.2f right-aligns in ten columns: 12345 cents becomes four spaces then 123.45.
    std::snprintf(text, sizeof text, "%10.2f", static_cast<double>(cents) / 100.0);
    std::memcpy(&rec[h.fields[1].offset], text, 10);
    // IVNO numbers start at 00010000 and rise by one per record, zero-padded to eight characters.
    std::snprintf(text, sizeof text, "%08llu", static_cast<unsigned long long>(10000 + i));
    std::memcpy(&rec[h.fields[2].offset], text, 8);
    ThrowIfFailed(w->Add(rec.data()));
  }
  ThrowIfFailed(w->Finish());
  StepOutcome out;
  out.rows = n;
  return out;
}

// The number of records MarkArchive reports marked becomes rows; detail covers all time since the
// Session began.
StepOutcome BulkSteps::Archive(const QDate& from, const QDate& through) const {
  Session s(dir_);
  long marked = 0;
  ThrowIfFailed(MarkArchive(s.store, true, from, through, &marked));
  StepOutcome out;
  out.rows = static_cast<uint64_t>(marked);
  out.detail = s.Detail();
  return out;
}

// The tables are opened before the change and CloseAll runs before the status is checked, so they
// are closed even when the change fails.
StepOutcome BulkSteps::RateChange(int account, const QDate& from, const QDate& through) const {
  Session s(dir_);
  s.store.OpenExpenseAccounts();
  s.store.OpenExpenses();
  long changed = 0;
  const Status st = ApplyRateChange(s.store, {account, from, through, 0.30, 0.35}, &changed);
  s.store.CloseAll();
  ThrowIfFailed(st);
  StepOutcome out;
  out.rows = static_cast<uint64_t>(changed);
  out.detail = s.Detail();
  return out;
}

StepOutcome BulkSteps::ImportPayments(const std::string& payment_file, int account, int folder,
                                      const QDate& from, const QDate& through) const {
  Session s(dir_);
  s.store.OpenIncomes();
  s.store.OpenFolders();
  s.store.OpenIncomeAccounts();
  PaymentImportResult r;
  const Status st =
      kpr::ImportPayments(s.store, {payment_file, from, through, account, folder}, &r);
  s.store.CloseAll();
  ThrowIfFailed(st);
  StepOutcome out;
  out.rows = static_cast<uint64_t>(r.imported);
  // checksum here carries the count of earlier-import records removed, not a hash.
  out.checksum = static_cast<uint64_t>(r.removed);
  out.detail = s.Detail();
  return out;
}

// Builds the whole CSV in memory, then writes it with one call; seed 11 keeps it repeatable and
// apart from the payment stream.
StepOutcome BulkSteps::WriteStatement(const std::string& path, uint64_t n, const QDate& from,
                                      const QDate& through) {
  std::string csv = "Date,Description,Memo,Amount,Transaction Id\n";
  const int64_t days = from.daysTo(through) + 1;
  uint64_t seed = 11;
  char line[160];
  for (uint64_t i = 0; i < n; ++i) {
    const QDate d = from.addDays(static_cast<int64_t>(Next(&seed) % static_cast<uint64_t>(days)));
    const uint64_t cents = Next(&seed) % 200000 + 100;
    // Every fourth line (i = 0, 4, 8 ...) is money in, a DEPOSIT with a positive amount; the rest
    // are negative PAYEE lines.
    const bool in = i % 4 == 0;
    // Drawn from 5000 numbers, so one payee number turns up about once in every 5000 lines.
    const uint64_t payee = Next(&seed) % 5000;
    char id[24] = "";
    // Even lines get the id T followed by i; odd lines leave the last column empty.
    if (i % 2 == 0) std::snprintf(id, sizeof id, "T%llu", static_cast<unsigned long long>(i));
    // Whole units and cents come from integer division, so no floating point is involved: i = 1,
    // payee 42 and 12345 cents give PAYEE 42, card 1, -123.45 and an empty id.
    std::snprintf(line, sizeof line, "%02d/%02d/%04d,%s %llu,card %llu,%s%llu.%02llu,%s\n",
                  d.month(), d.day(), d.year(), in ? "DEPOSIT" : "PAYEE",
                  static_cast<unsigned long long>(payee), static_cast<unsigned long long>(i % 97),
                  in ? "" : "-", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100), id);
    csv += line;
  }
  // O_EXCL makes open fail when the file exists, so an earlier statement is never overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  const bool written = ::write(fd, csv.data(), csv.size()) == static_cast<ssize_t>(csv.size());
  ::close(fd);
  if (!written) throw std::runtime_error(path + ": not written");
  StepOutcome out;
  out.rows = n;
  return out;
}

StepOutcome BulkSteps::AddStatementRules() const {
  Session s(dir_);
  StatementTables tables(s.store);
  // Rules a user keeps: a few payees by name, one by pattern, one by amount.
  for (int i = 0; i < 20; ++i) {
    ImportRuleRecord r;
    // Names and patterns use every seventh payee number, 0 to 133, with accounts 1 to 20.
    r.RuleName = QString("Payee %1").arg(i * 7);
    r.MatchHow = 'C';
    r.Pattern = QString("payee %1").arg(i * 7);
    r.Kind = 'E';
    r.AccNo = 1 + i;
    ThrowIfFailed(tables.StoreRule(&r));
  }
  ImportRuleRecord pattern;
  pattern.RuleName = "Deposits of 1xx";
  pattern.MatchHow = 'P';
  // Matches DEPOSIT lines whose number is 100 to 199 and nothing after it.
  pattern.Pattern = "^DEPOSIT 1[0-9][0-9]$";
  pattern.Kind = 'I';
  pattern.AccNo = 2;
  ThrowIfFailed(tables.StoreRule(&pattern));
  ImportRuleRecord small;
  small.RuleName = "Small";
  small.MatchHow = 'S';
  small.Pattern = "payee";
  small.AmtMax = Money::FromCents(500);
  small.Kind = 'E';
  small.AccNo = 3;
  ThrowIfFailed(tables.StoreRule(&small));
  // Nothing is counted: rows and checksum keep their defaults.
  return StepOutcome();
}

StepOutcome BulkSteps::PreviewStatement(const std::string& file) const {
  Session s(dir_);
  Statement statement;
  ThrowIfFailed(ReadStatement(file, {}, &statement));
  StatementPreview preview;
  ThrowIfFailed(kpr::PreviewStatement(s.store, statement, 1, &preview));
  StepOutcome out;
  out.rows = preview.lines.size();
  uint64_t by_rule = 0, last_time = 0;
  // Lines are counted by their why text and status; one line can count as a duplicate and also as
  // placed by a rule or as last time.
  for (const PreviewLine& p : preview.lines) {
    if (p.status() == LineStatus::kDuplicate) ++out.checksum;
    if (p.why.startsWith("rule")) ++by_rule;
    if (p.why == "as last time") ++last_time;
  }
  out.detail = std::to_string(by_rule) + " lines by a rule, " + std::to_string(last_time) +
               " as last time, " + std::to_string(out.checksum) + " duplicates; " + s.Detail();
  return out;
}

// The first Session lives only inside the block, so its store is gone before the timed import
// opens a fresh one; reading and previewing fall outside seconds.
StepOutcome BulkSteps::ImportStatement(const std::string& file) const {
  StatementPreview preview;
  {
    Session s(dir_);
    Statement statement;
    ThrowIfFailed(ReadStatement(file, {}, &statement));
    ThrowIfFailed(kpr::PreviewStatement(s.store, statement, 1, &preview));
  }
  for (PreviewLine& p : preview.lines) {
    // Lines no rule or history placed get account 1, so every line can be imported.
    if (p.account == 0) p.account = 1;
  }
  // Taken just before the second Session, so seconds covers building its store as well as the
  // import.
  const auto start = std::chrono::steady_clock::now();
  Session s(dir_);
  StatementImportResult r;
  ThrowIfFailed(kpr::ImportStatement(s.store, preview, QDate::currentDate(), &r));
  StepOutcome out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.rows = static_cast<uint64_t>(r.incomes + r.expenses);
  out.detail = s.Detail();
  return out;
}

StepOutcome BulkSteps::Undo() const {
  Session s(dir_);
  long restored = 0;
  ThrowIfFailed(UndoLastBulkChange(s.store, &restored));
  StepOutcome out;
  out.rows = static_cast<uint64_t>(restored);
  out.detail = s.Detail();
  return out;
}

// Copies each table to into/<table>.copy, summing bytes into rows; the clock stops before the
// copies are removed.
StepOutcome BulkSteps::CopyFloor(const std::vector<std::string>& tables,
                                 const std::string& into) const {
  const auto start = std::chrono::steady_clock::now();
  StepOutcome out;
  std::vector<std::string> copies;
  CopyTimes times;
  for (const std::string& t : tables) {
    copies.push_back(into + "/" + t + ".copy");
    out.rows += CopyFile(TablePath(dir_, t), copies.back(), &times);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char detail[120];
  std::snprintf(detail, sizeof detail, "read %.3f, write %.3f, sync %.3f", times.read, times.write,
                times.sync);
  out.detail = detail;
  // Removal comes after seconds is taken, so it is not timed.
  for (const std::string& c : copies) ::unlink(c.c_str());
  return out;
}

// Folds each live record's number and bytes into one 64-bit hash, table after table in the given
// order, so the same tables listed in another order hash differently.
StepOutcome BulkSteps::Fingerprint(const std::vector<std::string>& tables) const {
  StepOutcome out;
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const std::string& name : tables) {
    std::unique_ptr<DbfTable> t;
    ThrowIfFailed(DbfTable::Open(FileSystem::Default(), TablePath(dir_, name), false, &t));
    const size_t len = t->record_length();
    ThrowIfFailed(t->Scan([&](uint32_t recno, const char* rec) {
      // A record starting with '*' is a deleted one; returning true goes on scanning without
      // hashing it.
      if (rec[0] == '*') return true;
      // The record number goes in low byte first, all four bytes, so a record moved to another
      // number changes the hash even when its bytes do not.
      for (int i = 0; i < 4; ++i) {
        h ^= (recno >> (8 * i)) & 0xFF;
        h *= 0x100000001b3ULL;
      }
      // Every byte of the record, its first flag byte included, goes through the same
      // xor-then-multiply step.
      for (size_t i = 0; i < len; ++i) {
        h ^= static_cast<unsigned char>(rec[i]);
        h *= 0x100000001b3ULL;
      }
      ++out.rows;
      return true;
    }));
  }
  out.checksum = h;
  return out;
}

// Joins CheckDataDirectory's problems, each followed by a newline.
std::string BulkSteps::Check() const {
  std::string lines;
  for (const std::string& problem : CheckDataDirectory(dir_)) lines += problem + "\n";
  return lines;
}

}  // namespace kpr::bench
