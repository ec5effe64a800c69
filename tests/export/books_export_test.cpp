// The export of the books: the CSV's columns and quoting, which records go
// out (range, folders, archived in, deleted never), the journals read
// without an error by hledger, ledger and bean-check, hledger's balances
// equal to the summaries' period totals, and a failure that leaves the
// file it was to replace as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDate>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>

#include "export/books_export.h"
#include "export/books_formats.h"
#include "tests/support/data_dir.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Tests the export of the books in four ways: in process through a sink that collects the text, to
// a file with ExportBooksToFile, through the kprdata tool, and by running hledger, ledger and
// bean-check on the journals it writes. Shell is the way out to every outside program: it sends
// the command's output and errors to temporary files and reads them back. SetUp seeds the
// fixture's data directory with a fiscal year from July, two folders, two accounts of each kind,
// five incomes and three expenses. Each table is opened, filled and closed before the next one.
// Export and OpenAll open the five tables the export reads and close them afterwards. Cents,
// SummaryPeriods and LedgerBalances turn a summary report and hledger's balance CSV into maps of
// account number to cents, so the two can be compared.
struct CommandRun {
  int status = -1;
  std::string out, err;
};

// A shell command, its output and status.
CommandRun Shell(const std::string& command) {
  // tmp is destroyed only after the return value has been built, so both files are still there
  // when they are read.
  testing::TempDir tmp;
  const std::string cmd = command + " >" + tmp.File("out") + " 2>" + tmp.File("err");
  const int raw = std::system(cmd.c_str());
  // A normal exit gives its exit code. A signal, or a failed system() call, gives -1, which is
  // also CommandRun's default.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(tmp.File("out")),
          ReadFileBytes(tmp.File("err"))};
}

CommandRun Kprdata(const std::string& args) {
  // The tool is the build's own binary. The arguments go through the shell as they are, with no
  // quoting.
  return Shell(testing::BinaryDir() + "/tools/kprdata " + args);
}

// command -v exits with 0 only when the shell can find the program.
bool Have(const char* tool) { return Shell(std::string("command -v ") + tool).status == 0; }

class BooksExportTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    // A fiscal year from July, stored as the program stores it.
    store_->OpenSettings();
    RecordTable settings = store_->settings();
    // A fresh data directory may have an empty settings table. StoreSettings writes into the
    // current record, so a blank record is appended first.
    if (settings.RecCount() == 0) {
      ASSERT_TRUE(settings.AppendBlank().ok());
    }
    SettingsRecord s = store_->LoadSettings();
    // A fiscal year from July 1. The case 2025-07-01 to 2026-06-30 in
    // HledgerBalancesEqualTheSummariesPeriodTotals is one whole fiscal year under this setting.
    s.FyMonth = 7;
    s.FyDay = 1;
    ASSERT_TRUE(store_->StoreSettings(s).ok());
    store_->CloseAll();

    store_->OpenFolders();
    RecordTable folders = store_->folders();
    // AppendBlank makes the new record current, and StoreFolder then fills that record. Every
    // table below follows this order.
    for (const FolderRecord& f : {FolderRecord{1, "Studio"}, FolderRecord{2, "\u00dcber Druck"}}) {
      ASSERT_TRUE(folders.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreFolder(f).ok());
    }
    store_->CloseAll();
    store_->OpenIncomeAccounts();
    RecordTable acci = store_->income_accounts();
    for (const AccountRecord& a : {AccountRecord{1, "Design: Fees", true},
                                   AccountRecord{2, "Caf\u00e9  Sales", false}}) {
      ASSERT_TRUE(acci.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncomeAccount(a).ok());
    }
    store_->CloseAll();
    store_->OpenExpenseAccounts();
    RecordTable acc = store_->expense_accounts();
    for (const AccountRecord& a : {AccountRecord{10, "Rent", true}, AccountRecord{20, "Meals", false}}) {
      ASSERT_TRUE(acc.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreExpenseAccount(a).ok());
    }
    store_->CloseAll();

    store_->OpenIncomes();
    RecordTable inc = store_->incomes();
    struct In { int acc; QDate date; const char* text; qint64 cents; int folder; bool archived, deleted; };
    // Each row covers a case. Invoice 7 is inside the second half of 2026. The cash row is
    // archived and holds a comma and quotes. The deleted invoice must never appear. Account 3 has
    // no entry in the chart. Last year falls before every range that starts in 2026.
    for (const In& i : {In{1, {2026, 7, 3}, "Invoice 7", 120000, 1, false, false},
                        In{2, {2026, 2, 14}, "Cash, \"counter\"", 4550, 2, true, false},
                        In{1, {2026, 8, 1}, "Deleted invoice", 99900, 1, false, true},
                        In{3, {2026, 9, 30}, "No chart", 100, 1, false, false},
                        In{2, {2025, 12, 31}, "Last year", 2500, 2, false, false}}) {
      ASSERT_TRUE(inc.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncome({i.acc, QDateTime(i.date, QTime(0, 0)), i.text,
                                       Money::FromCents(i.cents), i.folder, false, i.archived}).ok());
      if (i.deleted) {
        // Delete acts on the current record, which is the one just stored.
        ASSERT_TRUE(inc.Delete().ok());
      }
    }
    store_->CloseAll();
    store_->OpenExpenses();
    RecordTable exp = store_->expenses();
    struct Ex { QDate date; int check, acc, folder; const char* payee; qint64 cents; const char* memo; bool deleted; };
    // The payee holds a parenthesis and a semicolon, which the hledger output must rewrite. The
    // memo holds a comma, which the CSV must quote. -1250 is a negative expense. Gone is deleted
    // after it is stored.
    for (const Ex& e : {Ex{{2026, 7, 1}, 1001, 10, 1, "(Dockside); Properties", 95000, "July, rent", false},
                        Ex{{2026, 7, 3}, 0, 20, 2, "Caf\u00e9 Nord", -1250, "", false},
                        Ex{{2026, 7, 4}, 0, 20, 1, "Gone", 500, "", true}}) {
      ASSERT_TRUE(exp.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreExpense({QDateTime(e.date, QTime(0, 0)), e.check, e.acc, e.folder,
                                        e.payee, Money::FromCents(e.cents), e.memo, false}).ok());
      if (e.deleted) {
        ASSERT_TRUE(exp.Delete().ok());
      }
    }
    store_->CloseAll();
  }

  // The export as text, and its counts.
  std::string Export(const BooksExportRequest& request, BooksExportResult* result = nullptr) {
    BooksExportResult r;
    std::string out;
    OpenAll(*store_);
    // The sink appends each chunk the export hands it. Returning OK lets the export go on to the
    // next chunk.
    const Status s = ExportBooks(*store_, request, [&](std::string_view b) {
      out.append(b);
      return Status::OK();
    }, &r);
    store_->CloseAll();
    // EXPECT rather than ASSERT, because this helper returns a value. A failed export still
    // returns the text collected so far.
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (result != nullptr) *result = r;
    return out;
  }

  static void OpenAll(DataStore& store) {
    store.OpenIncomes();
    store.OpenExpenses();
    store.OpenIncomeAccounts();
    store.OpenExpenseAccounts();
    store.OpenFolders();
  }
};

TEST_F(BooksExportTest, CsvHasEveryLiveRecordInDateOrderQuotedForASpreadsheet) {
  BooksExportResult r;
  // Rows are in date order, and on 2026-07-03 the income comes before the expense. Neither deleted
  // record appears. Fields holding a comma or a quote are wrapped in quotes, with each inner quote
  // doubled. Account 3 has an empty name and "no". Amounts have two decimals.
  EXPECT_EQ(Export({}, &r),
            "kind,date,account number,account name,taxable/deductible,folder number,folder name,"
            "check number,payee/description,memo,amount,archived\n"
            "income,2025-12-31,2,Caf\xc3\xa9  Sales,no,2,\xc3\x9c" "ber Druck,,Last year,,25.00,no\n"
            "income,2026-02-14,2,Caf\xc3\xa9  Sales,no,2,\xc3\x9c" "ber Druck,,\"Cash, \"\"counter\"\"\",,45.50,yes\n"
            "expense,2026-07-01,10,Rent,yes,1,Studio,1001,(Dockside); Properties,\"July, rent\",950.00,no\n"
            "income,2026-07-03,1,Design: Fees,yes,1,Studio,,Invoice 7,,1200.00,no\n"
            "expense,2026-07-03,20,Meals,no,2,\xc3\x9c" "ber Druck,,Caf\xc3\xa9 Nord,,-12.50,no\n"
            "income,2026-09-30,3,,no,1,Studio,,No chart,,1.00,no\n");
  // Five incomes minus the deleted one. The archived income is counted too, because the default
  // request includes archived records.
  EXPECT_EQ(r.incomes, 4);
  EXPECT_EQ(r.expenses, 2);
  // Every seeded record has a date.
  EXPECT_EQ(r.undated, 0);
  ASSERT_FALSE(ui_.progress().empty());
  EXPECT_EQ(ui_.progress().front(), "show:Exporting Books");
  // The first progress call shows the title, and the progress is hidden again by the end.
  EXPECT_FALSE(ui_.progress_visible());
}

TEST_F(BooksExportTest, RangeAndFoldersChooseTheRecords) {
  struct Case {
    QDate from, through;
    std::vector<int> folders;
    long incomes, expenses;
  } cases[] = {
      {{}, {}, {}, 4, 2},
      {{2026, 7, 1}, {}, {}, 2, 2},
      {{}, {2026, 6, 30}, {}, 2, 0},
      {{2026, 7, 3}, {2026, 7, 3}, {}, 1, 1},  // both ends included
      {{}, {}, {2}, 2, 1},
      {{2026, 1, 1}, {2026, 12, 31}, {1}, 2, 1},
      {{2027, 1, 1}, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    // Both formats must choose the same records for each case.
    for (BooksFormat format : {BooksFormat::kCsv, BooksFormat::kHledger}) {
      BooksExportRequest request;
      request.format = format;
      request.from = c.from;
      request.through = c.through;
      request.folders = c.folders;
      BooksExportResult r;
      Export(request, &r);
      EXPECT_EQ(r.incomes, c.incomes) << c.from.toString().toStdString() << " " << BooksFormatName(format);
      EXPECT_EQ(r.expenses, c.expenses) << c.through.toString().toStdString() << " " << BooksFormatName(format);
    }
  }
}

TEST_F(BooksExportTest, JournalNamesAreValidAndTheSameForTheSameAccount) {
  BooksExportRequest request;
  request.format = BooksFormat::kHledger;
  const std::string hledger = Export(request);
  // The check number goes in parentheses. A leading "(" in the payee becomes "[", and ";" becomes
  // ",". The memo follows "  ; ". The expense debits "number name" under expenses and credits its
  // folder under assets.
  EXPECT_NE(hledger.find("2026-07-01 * (1001) [Dockside), Properties  ; July, rent\n"
                         "    expenses:10 Rent  950.00\n"
                         "    assets:1 Studio  -950.00\n"),
            std::string::npos)
      << hledger;
  // An income debits its folder's asset account and credits the income account. The double space
  // in the account name is cut to one.
  EXPECT_NE(hledger.find("    assets:2 \xc3\x9c" "ber Druck  45.50\n"
                         "    income:2 Caf\xc3\xa9 Sales  -45.50\n"),
            std::string::npos)
      << hledger;
  // The colon of "Design: Fees" is dropped, since a colon would split the account name into
  // levels.
  EXPECT_NE(hledger.find("    income:1 Design Fees  -1200.00\n"), std::string::npos);
  // Account 3 has no name in the chart, so its name is only the number.
  EXPECT_NE(hledger.find("    income:3  -1.00\n"), std::string::npos);
  request.format = BooksFormat::kBeancount;
  request.commodity = "EUR";
  const std::string beancount = Export(request);
  // Beancount's open directives carry the earliest record's date, 2025-12-31. Each name starts
  // with a capitalised root, and its words are joined by hyphens.
  EXPECT_NE(beancount.find("2025-12-31 open Income:2-Cafe-Sales\n"), std::string::npos) << beancount;
  EXPECT_NE(beancount.find("2025-12-31 open Assets:2-Uber-Druck\n"), std::string::npos);
  // Unlike hledger, beancount keeps the payee as it was typed, in quotes, with an empty narration
  // after it. The check number becomes metadata, the memo a comment, and the commodity follows
  // each amount.
  EXPECT_NE(beancount.find("2026-07-01 * \"(Dockside); Properties\" \"\"\n  check: \"1001\"\n  ; July, rent\n"
                           "    Expenses:10-Rent  950.00 EUR\n"),
            std::string::npos)
      << beancount;
}

// Each journal read by its own tool without an error.
TEST_F(BooksExportTest, EachToolReadsItsJournal) {
  testing::TempDir out;
  struct Tool {
    BooksFormat format;
    const char* program;
    const char* command;  // the file follows
  } tools[] = {
      {BooksFormat::kHledger, "hledger", "hledger check --strict -f "},
      {BooksFormat::kLedger, "ledger", "ledger --strict balance -f "},
      {BooksFormat::kBeancount, "bean-check", "bean-check "},
  };
  for (const Tool& t : tools) {
    // A missing tool counts as a failure rather than a skip. The loop goes on with the remaining
    // tools.
    if (!Have(t.program)) {
      ADD_FAILURE() << t.program << " is missing: scripts/install-deps installs it";
      continue;
    }
    BooksExportRequest request;
    request.format = t.format;
    const std::string path = out.File(std::string("books") + BooksFormatSuffix(t.format));
    BooksExportResult r;
    OpenAll(*store_);
    const Status s = ExportBooksToFile(*store_, request, path, &r);
    store_->CloseAll();
    ASSERT_TRUE(s.ok()) << s.ToString();
    const CommandRun run = Shell(std::string(t.command) + path);
    EXPECT_EQ(run.status, 0) << t.program << ": " << run.err << run.out;
    // Any text on stderr, such as a warning, also fails the check.
    EXPECT_EQ(run.err, "") << t.program;
  }
}

// Digits of an amount as a report or hledger prints it, as cents: "1,234.50",
// "1.234,50" and "-1234.50" alike.
long long Cents(const std::string& text) {
  // Only the digits are kept, so any grouping marks and the decimal mark are all ignored.
  // Examples: "1,234.50" gives 123450 and "1.234,50" gives 123450.
  long long v = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  // With no mark at all the text is taken as whole units. Example: "-1234" gives -123400.
  if (text.find('.') == std::string::npos && text.find(',') == std::string::npos) v *= 100;
  // A '-' anywhere in the text makes the result negative.
  return text.find('-') != std::string::npos ? -v : v;
}

// Account number to its period total, from a summary's tab-separated
// export: the lines that start with a number.
std::map<int, long long> SummaryPeriods(const std::string& tsv) {
  std::map<int, long long> out;
  size_t at = 0;
  while (at < tsv.size()) {
    const size_t end = tsv.find('\n', at);
    // When there is no newline, end is npos and substr takes the rest of the text.
    const std::string line = tsv.substr(at, end - at);
    at = end == std::string::npos ? tsv.size() : end + 1;
    const size_t t1 = line.find('\t');
    // The npos test comes first, so an empty line is skipped before line[0] is read. Header and
    // total lines do not start with a digit, so they are skipped too.
    if (t1 == std::string::npos || line[0] < '0' || line[0] > '9') continue;
    const size_t t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    // The first column is the account number, and the third column is the period total. Example:
    // "10\tRent\t950.00\t..." sets out[10] to 95000.
    out[std::stoi(line.substr(0, t1))] = Cents(line.substr(t2 + 1, t3 - t2 - 1));
  }
  return out;
}

// Account number to its balance, from hledger's CSV of a balance report
// ("income:1 Design Fees","-1200.00"); income turned positive.
std::map<int, long long> LedgerBalances(const std::string& csv, const std::string& root) {
  std::map<int, long long> out;
  const std::string head = "\"" + root + ":";
  size_t at = 0;
  while ((at = csv.find(head, at)) != std::string::npos) {
    const size_t number = at + head.size();
    // The next "\",\"" ends the quoted account name, and the amount's quoted text starts right
    // after it.
    const size_t comma = csv.find("\",\"", number);
    const size_t end = csv.find('"', comma + 3);
    const long long cents = Cents(csv.substr(comma + 3, end - comma - 3));
    // stoi reads only the leading digits, so "1 Design Fees" gives 1. Example: "-1200.00" under
    // income is stored as 120000.
    out[std::stoi(csv.substr(number))] = root == "income" ? -cents : cents;
    at = end;
  }
  return out;
}

TEST_F(BooksExportTest, HledgerBalancesEqualTheSummariesPeriodTotals) {
  // GTEST_FAIL also returns from the test.
  if (!Have("hledger")) GTEST_FAIL() << "hledger is missing: scripts/install-deps installs it";
  const std::string dir = dir_.path();
  struct Case {
    const char* from;
    const char* through;
    const char* folders;
  } cases[] = {{"2026-07-01", "2026-12-31", "all"},
               {"2025-07-01", "2026-06-30", "all"},
               {"2025-01-01", "2026-12-31", "2"}};
  for (const Case& c : cases) {
    // The export and both summaries get the same options, so they cover the same records.
    const std::string range = std::string(" --from ") + c.from + " --through " + c.through +
                              " --folders " + c.folders;
    testing::TempDir out;
    const std::string journal = out.File("books.journal");
    const CommandRun exported = Kprdata("export " + dir + " --format hledger --out " + journal + range);
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (const char* kind : {"income", "expense"}) {
      const CommandRun summary = Kprdata("report " + dir + " " + kind + "-summary --format tsv" + range);
      // A summary without records ends as a report without data does.
      const bool none = summary.status == 1 && summary.err == "Report contains no data.\n";
      ASSERT_TRUE(summary.status == 0 || none) << kind << range << ": " << summary.err;
      // The journal puts expenses under "expenses", not "expense".
      const std::string root = kind == std::string("income") ? "income" : "expenses";
      const CommandRun balance =
          Shell("hledger -f " + journal + " balance --flat --no-total -O csv " + root);
      ASSERT_EQ(balance.status, 0) << balance.err;
      std::map<int, long long> ours = SummaryPeriods(summary.out);
      // The summary lists every account of the chart; hledger those with
      // postings, and also income of account 3, which the chart lacks.
      for (auto it = ours.begin(); it != ours.end();) it = it->second == 0 ? ours.erase(it) : ++it;
      std::map<int, long long> theirs = LedgerBalances(balance.out, root);
      // The 1.00 of account 3 is dated 2026-09-30 and is in folder 1, so it shows only in ranges
      // that reach that date and take all folders.
      if (std::string(c.through) >= "2026-09-30" && std::string(c.folders) == "all" && root == "income") {
        EXPECT_EQ(theirs[3], 100);
      }
      // theirs[3] may have just inserted a zero. The erase removes it either way, since the
      // summary has no account 3.
      theirs.erase(3);
      EXPECT_EQ(theirs, ours) << kind << range << "\n" << summary.out;
    }
  }
}

TEST_F(BooksExportTest, AFailedExportLeavesTheFileItWasToReplace) {
  testing::TempDir out;
  const std::string path = out.File("books.csv");
  WriteFileBytes(path, "the export of last year\n");
  // A disk that fills part-way through.
  testing::FaultyFileSystem faulty(FileSystem::Default());
  // 200 bytes is less than the full CSV checked above, so writing fails part-way through.
  faulty.set_write_budget(200);
  testing::ScriptedUi ui;
  // A second store over the same directory, which writes through the faulty file system and has
  // its own UI.
  DataStore store(dir_.path(), &ui, &faulty);
  OpenAll(store);
  BooksExportResult r;
  const Status s = ExportBooksToFile(store, {}, path, &r);
  store.CloseAll();
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.ToString().find(path), std::string::npos) << s.ToString();
  EXPECT_EQ(ReadFileBytes(path), "the export of last year\n");
  // The directory holds only the old books.csv.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 1);  // no temporary left

  // Never over a file of the books, whatever the case of its name.
  for (const char* own : {"INC5.DBF", "IncDate.ntx", "kpr1.dbf", "KPRUNDO.JNL", "EXP5.bak"}) {
    const std::string target = Path(own);
    // "" stands for an absent file, so the comparison also shows that no file was created.
    const std::string before = std::filesystem::exists(target) ? ReadFileBytes(target) : "";
    OpenAll(*store_);
    const Status refused = ExportBooksToFile(*store_, {}, target, &r);
    store_->CloseAll();
    EXPECT_FALSE(refused.ok()) << own;
    EXPECT_NE(refused.ToString().find("a file of the books may have that name"), std::string::npos) << own;
    EXPECT_EQ(std::filesystem::exists(target) ? ReadFileBytes(target) : "", before) << own;
  }

  // The parent directory does not exist. The error must name the path.
  const std::string nowhere = out.File("missing/books.csv");
  OpenAll(*store_);
  const Status missing = ExportBooksToFile(*store_, {}, nowhere, &r);
  store_->CloseAll();
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.ToString().find(nowhere), std::string::npos) << missing.ToString();
}

TEST_F(BooksExportTest, KprdataRefusesABadRequestWithNothingWritten) {
  const std::string dir = dir_.path();
  testing::TempDir out;
  const std::string file = out.File("x.csv");
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--format xls", "--format must be csv, hledger, ledger or beancount"},
      {"", "--format must be"},
      {"--format csv --from 2026-13-01", "--from needs a date YYYY-MM-DD, not '2026-13-01'"},
      {"--format csv --from 2026-07-02 --through 2026-07-01", "is after --through"},
      {"--format csv --folders 1,x", "--folders needs all or folder numbers"},
      {"--format csv --folders 9", "no folder 9"},
      {"--format beancount --commodity usd", "--commodity needs a currency code"},
      {"--format csv --color red", "unknown option --color"},
  };
  for (const Case& c : cases) {
    const CommandRun r = Kprdata("export " + dir + " " + c.args + " --out " + file);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.args;
  }
  // With no --out the export goes to stdout, and stderr stays empty.
  const CommandRun ok = Kprdata("export " + dir + " --format csv");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out.substr(0, 5), "kind,");
  EXPECT_EQ(ok.err, "");
}

}  // namespace
}  // namespace kpr
