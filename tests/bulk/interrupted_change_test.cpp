// Every bulk change stopped by a failing write at many points, and by a
// crash at many points: once the next start has rolled back what did not
// finish, the books are exactly as before or exactly as after, and the
// tables and indexes agree. An undo stopped the same way ends as the
// change left the books or as they were before it.
#include <functional>

#include "bulk/archive_change.h"
#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "bulk/rate_change.h"
#include "data/change_journal.h"
#include "data/journal_file.h"
#include "engine/coding.h"
#include "statement/statement_import.h"
#include "statement/statement_reader.h"
#include "tests/bulk/bulk_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace kpr::testing {
namespace {

const QDate kFrom(2025, 1, 1), kThrough(2025, 12, 31);

struct Change {
  const char* name;
  std::function<Status(DataStore&)> run;  // opens what it needs
};

const Change kChanges[] = {
    {"RateChange",
     [](DataStore& s) {
       s.OpenExpenseAccounts();
       s.OpenExpenses();
       long n = 0;
       Status st = ApplyRateChange(s, {1, kFrom, kThrough, 0.30, 0.35}, &n);
       s.CloseAll();
       return st;
     }},
    {"Archive",
     [](DataStore& s) {
       long n = 0;
       return MarkArchive(s, true, kFrom, kThrough, &n);
     }},
    {"PaymentImport",
     [](DataStore& s) {
       s.OpenIncomes();
       s.OpenFolders();
       s.OpenIncomeAccounts();
       PaymentImportResult r;
       Status st = ImportPayments(s, {JoinPath(s.directory(), "pmt.dbf"), kFrom, kThrough, 2, 2}, &r);
       s.CloseAll();
       return st;
     }},
    {"StatementImport",
     [](DataStore& s) {
       Statement statement;
       Status st = ReadStatement(JoinPath(s.directory(), "bank.csv"), {}, &statement);
       StatementPreview preview;
       if (st.ok()) st = PreviewStatement(s, statement, 2, &preview);
       for (PreviewLine& line : preview.lines) line.account = line.income ? 2 : 3;
       StatementImportResult r;
       return st.ok() ? ImportStatement(s, preview, kThrough, &r) : st;
     }},
    {"Undo",
     [](DataStore& s) {
       long n = 0;
       return UndoLastBulkChange(s, &n);
     }},
};

// Stops the machine at the n-th write: that write throws, and nothing is
// written after it (the process is gone; its destructors write nowhere).
class CrashingFileSystem final : public FileSystem {
 public:
  struct Crash {};
  explicit CrashingFileSystem(int64_t writes_left) : left_(writes_left) {}
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return Charge() ? base_->Rename(from, to) : Status::IOError("down");
  }
  Status Remove(const std::string& path) override {
    return Charge() ? base_->Remove(path) : Status::IOError("down");
  }
  Status ListDir(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListDir(dir, names);
  }
  Status SyncDir(const std::string&) override { return Status::OK(); }
  Status CreateDir(const std::string& dir) override { return base_->CreateDir(dir); }
  Status ModTime(const std::string& path, int64_t* ns) override { return base_->ModTime(path, ns); }
  Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) override {
    return base_->Lock(path, exclusive, lock);
  }
  // False once down; the write that brings it down throws.
  bool Charge() {
    if (down_) return false;
    if (left_-- > 0) return true;
    down_ = true;
    throw Crash{};
  }
  int64_t used(int64_t budget) const { return budget - left_; }

 private:
  FileSystem* base_ = FileSystem::Default();
  int64_t left_;
  bool down_ = false;
};

class CrashingFile final : public File {
 public:
  CrashingFile(CrashingFileSystem* fs, std::unique_ptr<File> base) : fs_(fs), base_(std::move(base)) {}
  Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
    return base_->Read(offset, n, dst, got);
  }
  Status Write(uint64_t offset, const char* src, size_t n) override {
    return fs_->Charge() ? base_->Write(offset, src, n) : Status::IOError("down");
  }
  Status Size(uint64_t* size) override { return base_->Size(size); }
  Status Truncate(uint64_t size) override {
    return fs_->Charge() ? base_->Truncate(size) : Status::IOError("down");
  }
  Status Sync() override { return Status::OK(); }
  const std::string& path() const override { return base_->path(); }

 private:
  CrashingFileSystem* fs_;
  std::unique_ptr<File> base_;
};

Status CrashingFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  KPR_RETURN_IF_ERROR(base_->Open(path, mode, &base));
  *file = std::make_unique<CrashingFile>(this, std::move(base));
  return Status::OK();
}

class InterruptedChangeTest : public BulkFixture, public ::testing::WithParamInterface<Change> {
 protected:
  void SetUp() override {
    BulkFixture::SetUp();
    std::vector<Rec> recs;
    for (int i = 0; i < 24; ++i) {
      recs.push_back({kFrom.addDays(i * 20 - 30), 1 + i % 2, 6000 + i, 1 + i % 2, i % 3 == 0, i % 4 == 0});
    }
    Add(false, recs);
    Add(true, recs);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 12; ++i) {
      rows.push_back({QDate(2025, 1 + i, 10).toString("yyyyMMdd").toStdString(), "12.50", std::to_string(i)});
    }
    WritePaymentTable(Path("pmt.dbf"), {Field("PDATE", 'D', 8), Field("PAMT", 'N', 10, 2),
                                        Field("IVNO", 'C', 8)}, rows);
    std::string csv = "Date,Description,Amount,Id\n";
    for (int i = 0; i < 40; ++i) {
      csv += QDate(2025, 1 + i % 12, 1 + i % 28).toString("MM/dd/yyyy").toStdString() + ",Payee " +
             std::to_string(i) + "," + (i % 3 == 0 ? "" : "-") + std::to_string(10 + i) + ".25,T" +
             std::to_string(i) + "\n";
    }
    WriteFileBytes(Path("bank.csv"), csv);
    if (std::string(GetParam().name) == "Undo") {
      // The change undone: an import that removes and appends.
      ASSERT_TRUE(kChanges[2].run(*store_).ok());
      ASSERT_TRUE(kChanges[2].run(*store_).ok());
    }
    store_->CloseAll();
  }

  // The next start of the program: a change that did not finish is rolled
  // back, then every table opens.
  void NextStart(const std::string& dir) {
    ScriptedUi ui;
    DataStore next(dir, &ui);
    std::string what;
    ASSERT_TRUE(RecoverUnfinishedChange(next, &what).ok());
    next.RebuildIndexes(true);
    next.OpenIncomes();
    next.OpenExpenses();
    next.CloseAll();
  }

  void ExpectBeforeOrAfter(const std::string& dir, const Books& before, const Books& after) {
    const Books got = ReadBooks(dir);
    EXPECT_TRUE(got == before || got == after);
    EXPECT_EQ(CheckDataDirectory(dir), std::vector<std::string>{});
  }
};

TEST_P(InterruptedChangeTest, AFailedWriteLeavesTheBooksBeforeOrAfter) {
  const Change& change = GetParam();
  const Books before = ReadBooks(dir_.path());
  TempDir whole;
  CopyDirFiles(dir_.path(), whole.path());
  FaultyFileSystem counting;
  {
    ScriptedUi ui;
    DataStore s(whole.path(), &ui, &counting);
    ASSERT_TRUE(change.run(s).ok());
  }
  const Books after = ReadBooks(whole.path());
  ASSERT_NE(after, before);
  const int64_t total = counting.bytes_written();
  int failed = 0;
  for (int64_t budget = 0; budget < total; budget += std::max<int64_t>(1, total / 60)) {
    SCOPED_TRACE(budget);
    TempDir d(MemoryTempParent());
    CopyDirFiles(dir_.path(), d.path());
    FaultyFileSystem faulty;
    faulty.set_write_budget(budget);
    ScriptedUi ui;
    {
      DataStore s(d.path(), &ui, &faulty);
      s.SetExitHandler([](const std::string& m) { throw ProgramExit{m}; });
      try {
        if (!change.run(s).ok()) ++failed;
      } catch (const ProgramExit&) {
        ++failed;
      }
    }
    NextStart(d.path());
    ExpectBeforeOrAfter(d.path(), before, after);
  }
  EXPECT_GT(failed, 0);
}

TEST_P(InterruptedChangeTest, ACrashIsRolledBackAtTheNextStart) {
  const Change& change = GetParam();
  const Books before = ReadBooks(dir_.path());
  // Writes of the whole change, counted by a machine that never goes down.
  TempDir whole;
  CopyDirFiles(dir_.path(), whole.path());
  CrashingFileSystem counting(INT64_MAX / 2);
  {
    ScriptedUi ui;
    DataStore s(whole.path(), &ui, &counting);
    ASSERT_TRUE(change.run(s).ok());
  }
  const Books after = ReadBooks(whole.path());
  const int64_t total = counting.used(INT64_MAX / 2);
  int crashed = 0;
  for (int64_t n = 0; n < total; n += std::max<int64_t>(1, total / 200)) {
    SCOPED_TRACE(n);
    TempDir d(MemoryTempParent());
    CopyDirFiles(dir_.path(), d.path());
    CrashingFileSystem crashing(n);
    ScriptedUi ui;
    try {
      DataStore s(d.path(), &ui, &crashing);
      (void)change.run(s);  // the crash, not the status, ends it
    } catch (const CrashingFileSystem::Crash&) {
      ++crashed;
    }
    NextStart(d.path());
    ExpectBeforeOrAfter(d.path(), before, after);
  }
  EXPECT_GT(crashed, 0);
}

// A rate change cut short half-way whose journal then has one byte of one
// before-image damaged: the next start puts back every other record, names
// the one it could not, and the books open. That record alone may still
// be as the change left it.
TEST_F(BulkFixture, AHalfDoneChangeWithADamagedJournalPutsBackAllButTheNamedRecord) {
  std::vector<Rec> recs;
  for (int i = 0; i < 40; ++i) recs.push_back({kFrom.addDays(i), 1, 6000 + i, 1, false, false});
  Add(false, recs);
  store_->CloseAll();
  const Books before = ReadBooks(dir_.path());
  TempDir whole;
  CopyDirFiles(dir_.path(), whole.path());
  CrashingFileSystem counting(INT64_MAX / 2);
  {
    ScriptedUi ui;
    DataStore s(whole.path(), &ui, &counting);
    ASSERT_TRUE(kChanges[0].run(s).ok());
  }
  const Books after = ReadBooks(whole.path());
  ASSERT_NE(after, before);
  // Crash at the last write of the change, so the journal is in place
  // and most records are written.
  const int64_t total = counting.used(INT64_MAX / 2);
  bool tried = false;
  for (int64_t n = total - 1; n > 0 && !tried; --n) {
    TempDir d(MemoryTempParent());
    CopyDirFiles(dir_.path(), d.path());
    CrashingFileSystem crashing(n);
    try {
      ScriptedUi ui;
      DataStore s(d.path(), &ui, &crashing);
      (void)kChanges[0].run(s);  // the crash, not the status, ends it
    } catch (const CrashingFileSystem::Crash&) {
    }
    const std::string jnl = JoinPath(d.path(), ChangeJournal::kFileName);
    const Books half = ReadBooks(d.path());
    if (!FileSystem::Default()->Exists(jnl) || half == before) continue;
    const std::string bytes = ReadFileBytes(jnl);
    if (bytes[8] != 'U') continue;  // finished before the crash
    tried = true;
    // The header, the name "Rate change" and EXP5's part; then the third
    // image: its record number, then the record.
    const size_t name = DecodeFixed32(bytes.data() + journal::kHeaderSize);
    const size_t table = journal::kHeaderSize + 4 + name + journal::kCheckSize;
    const size_t length = DecodeFixed32(bytes.data() + table + 4 + 4);
    const size_t image = table + 4 + 4 + 12 + journal::kCheckSize + 2 * (4 + length + journal::kCheckSize);
    const uint32_t damaged = DecodeFixed32(bytes.data() + image);
    PatchFile(jnl, image + 4 + 20, "\x01");

    ScriptedUi ui;
    DataStore next(d.path(), &ui);
    std::string what;
    ASSERT_TRUE(RecoverUnfinishedChange(next, &what).ok());
    EXPECT_NE(what.find("EXP5.dbf: the journal's copy of record " + std::to_string(damaged) +
                        " is damaged"), std::string::npos) << what;
    next.RebuildIndexes(true);
    const Books got = ReadBooks(d.path());
    ASSERT_EQ(got.expenses.size(), before.expenses.size());
    for (size_t i = 0; i < got.expenses.size(); ++i) {
      if (got.expenses[i].first == damaged) {
        EXPECT_TRUE(got.expenses[i] == before.expenses[i] || got.expenses[i] == after.expenses[i]);
      } else {
        EXPECT_EQ(got.expenses[i], before.expenses[i]) << "record " << got.expenses[i].first;
      }
    }
    EXPECT_EQ(got.incomes, before.incomes);
    EXPECT_EQ(CheckDataDirectory(d.path()), std::vector<std::string>{});
  }
  EXPECT_TRUE(tried);
}

INSTANTIATE_TEST_SUITE_P(Changes, InterruptedChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kpr::testing
