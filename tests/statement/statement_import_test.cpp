// The preview and import of statement lines into the books: accounts from
// rules in order and "as last time", duplicates by id and by amount, date
// and payee, importing twice equal to once, the undo giving back every
// byte, and refusals that change nothing.
#include <QFile>

#include "bulk/bulk_undo.h"
#include "data/change_journal.h"
#include "data/statement_tables.h"
#include "statement/statement_import.h"
#include "statement/statement_preview.h"
#include "tests/bulk/bulk_fixture.h"

namespace kpr::testing {
namespace {

const QDate kDay(2026, 3, 10);

StatementLine Line(int n, int day_offset, qint64 cents, const char* payee, const char* id = "",
                   const char* memo = "", const char* check = "") {
  StatementLine l;
  l.line = n;
  l.date = kDay.addDays(day_offset);
  l.amount = Money::FromCents(cents);
  l.payee = QString::fromUtf8(payee);
  l.memo = QString::fromUtf8(memo);
  l.check = check;
  l.id = id;
  l.account = *id ? "ACCT-1" : "";
  return l;
}

Statement Of(std::vector<StatementLine> lines) {
  Statement s;
  s.file = "/somewhere/bank.ofx";
  s.lines.assign(lines.begin(), lines.end());
  return s;
}

ImportRuleRecord Rule(const char* name, char how, const char* pattern, char kind, int account,
                      int folder = 0, const char* payee = "") {
  ImportRuleRecord r;
  r.RuleName = name;
  r.MatchHow = how;
  r.Pattern = QString::fromUtf8(pattern);
  r.Kind = kind;
  r.AccNo = account;
  r.FolNo = folder;
  r.PayText = payee;
  return r;
}

class StatementImportTest : public BulkFixture {
 protected:
  StatementPreview Preview(const Statement& s, int folder = 1) {
    StatementPreview p;
    const Status st = PreviewStatement(*store_, s, folder, &p);
    EXPECT_TRUE(st.ok()) << st.ToString();
    EXPECT_FALSE(store_->AnyTableOpen());
    return p;
  }
  StatementImportResult Import(const StatementPreview& p) {
    StatementImportResult r;
    const Status st = ImportStatement(*store_, p, kDay, &r);
    EXPECT_TRUE(st.ok()) << st.ToString();
    EXPECT_FALSE(store_->AnyTableOpen());
    return r;
  }
  void AddRule(ImportRuleRecord r) {
    const Status st = StatementTables(*store_).StoreRule(&r);
    ASSERT_TRUE(st.ok()) << st.ToString();
  }
  RawTable Ids() {
    return QFile::exists(QString::fromStdString(Path("STMIDS.dbf"))) ? ReadRaw(dir_.path(), "STMIDS") : RawTable();
  }
};

TEST_F(StatementImportTest, RulesApplyInOrderThenTheLatestRecordOfThePayee) {
  // Hand entries: the payee "Print Shop" went to account 3 last, 2 before.
  Add(false, {{kDay.addDays(-40), 2, 999, 1, false, false, "Print Shop"},
              {kDay.addDays(-20), 3, 999, 1, false, false, "PRINT SHOP"},
              {kDay.addDays(-60), 1, 999, 1, false, false, "print shop"}});
  Add(true, {{kDay.addDays(-5), 2, 5000, 1, false, false, "Café Nord"}});
  AddRule(Rule("Fuel", 'C', "shell oil", 'E', 1, 2, "Shell"));
  AddRule(Rule("Any shell", 'S', "shell", 'E', 2));
  AddRule(Rule("Refund", 'P', "^REF(UND)?\\b", 'I', 3));
  AddRule(Rule("Gone", 'C', "ghost", 'E', 77));  // an account no longer in the chart
  const StatementPreview p = Preview(Of({
      Line(1, 0, -4000, "SHELL OIL 1234"),   // the first rule, though the second also takes it
      Line(2, 0, -1500, "Shell-Station"),    // only the second
      Line(3, 0, 2500, "refund 7781"),       // a pattern, without case
      Line(4, 0, -1200, "Print  Shop!"),     // no rule: as the latest record of the payee
      Line(5, 0, 800, "CAFE NORD"),          // accents and case do not matter
      Line(6, 0, -300, "Unknown"),           // nothing at all
      Line(7, 0, -300, "ghost town"),        // its rule names no account of the chart
      Line(8, 0, 4000, "SHELL OIL"),         // money in: the expense rules do not apply
  }));
  struct Want {
    int account, folder;
    const char* payee;
    const char* why;
    LineStatus status;
  };
  const Want want[] = {
      {1, 2, "Shell", "rule Fuel", LineStatus::kNew},
      {2, 1, "Shell-Station", "rule Any shell", LineStatus::kNew},
      {3, 1, "refund 7781", "rule Refund", LineStatus::kNew},
      {3, 1, "Print  Shop!", "as last time", LineStatus::kNew},
      {2, 1, "CAFE NORD", "as last time", LineStatus::kNew},
      {0, 1, "Unknown", "", LineStatus::kNeedsAccount},
      {0, 1, "ghost town", "rule Gone: account 77 is not in the chart", LineStatus::kNeedsAccount},
      {0, 1, "SHELL OIL", "", LineStatus::kNeedsAccount},
  };
  ASSERT_EQ(p.lines.size(), std::size(want));
  for (size_t i = 0; i < p.lines.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(p.lines[i].account, want[i].account);
    EXPECT_EQ(p.lines[i].folder, want[i].folder);
    EXPECT_EQ(p.lines[i].payee, QString::fromUtf8(want[i].payee));
    EXPECT_EQ(p.lines[i].why, QString::fromUtf8(want[i].why));
    EXPECT_EQ(p.lines[i].status(), want[i].status);
    EXPECT_TRUE(p.lines[i].ticked);
  }
}

TEST_F(StatementImportTest, DuplicatesByIdOrByAmountDateAndPayeeStartUnticked) {
  Add(false, {{kDay, 1, 4599, 1, false, false, "Office Depot"},
              {kDay, 1, 450, 1, false, false, "Coffee"},
              {kDay.addDays(8), 1, 4599, 1, false, false, "Office Depot"},
              {kDay, 1, 777, 1, false, false, "Print Shop"}});
  Add(true, {{kDay.addDays(2), 1, 120000, 1, false, false, "ACME Corp"}});
  AddRule(Rule("Acme", 'C', "acme", 'I', 1, 0, "ACME Corp"));
  // An earlier import's id.
  StatementPreview first =
      Preview(Of({Line(1, -30, -999, "Rent", "FIT-1"), Line(2, -1, -350, "Coffee Bar", "FIT-3")}));
  for (PreviewLine& line : first.lines) line.account = 1;
  Import(first);
  const StatementPreview p = Preview(Of({
      Line(1, 3, -4599, "OFFICE DEPOT #1138"),  // same amount, 3 days on, payee starts alike
      Line(2, 4, -4599, "Office Depot"),        // 4 days from the third record: not the same
      Line(3, 0, -4599, "Staples"),             // another payee
      Line(4, 0, -450, "Coffee"),               // the record of line 4...
      Line(5, 0, -450, "Coffee"),               // ...stands for one line only
      Line(6, 0, 120000, "PAYMENT FROM ACME"),  // the rule's payee text is what was stored
      Line(7, 0, -999, "Rent", "FIT-1"),        // its id was imported before
      Line(8, 0, -999, "Rent", "FIT-2"),
      Line(9, 1, -999, "Rent", "FIT-2"),        // the same id again in the file
      Line(10, 0, 4599, "Office Depot"),        // money in: not the expense
      Line(11, 1, -777, "PRINT SHOP", "FIT-9"), // a new id, but typed by hand before
      Line(12, 0, -350, "Coffee Bar", "FIT-4"), // a new id like one imported: another coffee
  }));
  const bool duplicate[] = {true, false, false, true, false, true, true, false, true, false, true, false};
  ASSERT_EQ(p.lines.size(), std::size(duplicate));
  for (size_t i = 0; i < p.lines.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(p.lines[i].status() == LineStatus::kDuplicate, duplicate[i]) << p.lines[i].reason().toStdString();
    EXPECT_EQ(p.lines[i].ticked, !duplicate[i]);
  }
  EXPECT_TRUE(p.lines[0].reason().startsWith("EXP5.dbf record 1 of 03/10/2026")) << p.lines[0].reason().toStdString();
  EXPECT_EQ(p.lines[6].reason(), "transaction id FIT-1 was imported before");
  EXPECT_EQ(p.lines[8].reason(), "the same transaction id as line 8");
}

TEST_F(StatementImportTest, ImportingTwiceAddsNothingAndUndoGivesBackEveryByte) {
  Add(false, {{kDay.addDays(-3), 2, 100, 1, false, false, "Earlier"}});
  AddRule(Rule("Fees", 'C', "fee", 'E', 3));
  AddRule(Rule("Sales", 'C', "sale", 'I', 2, 2));
  const Books before = ReadBooks(dir_.path());
  for (bool with_ids : {false, true}) {
    SCOPED_TRACE(with_ids);
    const Statement s = Of({Line(1, 0, -250, "Bank fee", with_ids ? "A1" : "", "monthly", "1044"),
                            Line(2, 1, 98765, "Sale 17", with_ids ? "A2" : ""),
                            Line(3, 1, -250, "Bank fee", with_ids ? "A3" : "")});
    StatementImportResult r = Import(Preview(s));
    EXPECT_EQ(r.incomes, 1);
    EXPECT_EQ(r.expenses, 2);
    EXPECT_EQ(ImportSummary(r), "1 income and 2 expense records were added.");
    const std::vector<Rec> expenses = Read(false);
    ASSERT_EQ(expenses.size(), 3u);
    EXPECT_EQ(expenses[1], (Rec{kDay, 3, 250, 1, false, false, "Bank fee"}));
    const std::vector<Rec> incomes = Read(true);
    ASSERT_EQ(incomes.size(), 1u);
    EXPECT_EQ(incomes[0], (Rec{kDay.addDays(1), 2, 98765, 2, false, false, "Sale 17"}));
    EXPECT_EQ(Ids().size(), with_ids ? 3u : 0u);
    const Books once = ReadBooks(dir_.path());

    // The same statement again: every line known, nothing written, and
    // the import before can still be undone.
    const StatementPreview again = Preview(s);
    for (const PreviewLine& line : again.lines) EXPECT_EQ(line.status(), LineStatus::kDuplicate);
    r = Import(again);
    EXPECT_EQ(r.incomes + r.expenses, 0);
    EXPECT_EQ(r.duplicates, 3);
    EXPECT_EQ(ImportSummary(r),
              "0 income and 0 expense records were added; 3 lines were left out: 3 already in the books.");
    EXPECT_EQ(ReadBooks(dir_.path()), once);

    long restored = 0;
    ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
    EXPECT_EQ(ReadBooks(dir_.path()), before);
    EXPECT_TRUE(Ids().empty());
    ExpectChecked();
  }
}

TEST_F(StatementImportTest, RefusalsChangeNothing) {
  AddRule(Rule("Fees", 'C', "fee", 'E', 3));
  const Books before = ReadBooks(dir_.path());
  // A ticked line without an account.
  StatementPreview p = Preview(Of({Line(1, 0, -250, "Bank fee"), Line(2, 0, -100, "Who?")}));
  StatementImportResult r;
  Status s = ImportStatement(*store_, p, kDay, &r);
  EXPECT_TRUE(s.IsInvalidArgument());
  EXPECT_NE(s.message().find("bank.ofx line 2: no account is chosen"), std::string::npos) << s.ToString();
  // Unticked, it is left out and said so.
  p.lines[1].ticked = false;
  EXPECT_EQ(Import(p).unticked, 1);
  long restored = 0;
  ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
  EXPECT_EQ(ReadBooks(dir_.path()), before);

  // A pattern that is no regular expression refuses the preview.
  AddRule(Rule("Broken", 'P', "(unclosed", 'E', 1));
  StatementPreview none;
  s = PreviewStatement(*store_, Of({Line(1, 0, -250, "Bank fee")}), 1, &none);
  EXPECT_NE(s.message().find("Rule Broken: the pattern \"(unclosed\" is not a valid regular expression"),
            std::string::npos)
      << s.ToString();
  EXPECT_FALSE(store_->AnyTableOpen());
}

TEST_F(StatementImportTest, LinesThatMakeNoRecordAreListedWithWhy) {
  const StatementPreview p = Preview(Of({Line(4, 0, 0, "Nothing"), Line(5, 0, -100000000000000, "Too much"),
                                         Line(6, 0, -100, "Fine")}));
  ASSERT_EQ(p.lines.size(), 1u);
  ASSERT_EQ(p.problems.size(), 2u);
  EXPECT_EQ(p.problems[0].line, 4);
  EXPECT_EQ(p.problems[0].reason, "the amount is 0.00, which makes no record");
  EXPECT_EQ(p.problems[1].line, 5);
  EXPECT_TRUE(p.problems[1].reason.contains("does not fit the expense table")) << p.problems[1].reason.toStdString();
}

TEST_F(StatementImportTest, ExpensesKeepCheckNumberAndMemo) {
  AddRule(Rule("Rent", 'C', "landlord", 'E', 2));
  Import(Preview(Of({Line(1, 0, -150000, "Landlord", "", "March rent", "1044"),
                     Line(2, 0, -2000, "Landlord", "", "", "#88")})));
  store_->OpenExpenses();
  RecordTable t = store_->expenses();
  t.UseOrder(Order::kRecordNumber);
  std::vector<ExpenseRecord> got;
  ASSERT_TRUE(t.ForEachLive([&] {
    got.push_back(store_->LoadExpense());
    return true;
  }).ok());
  store_->CloseAll();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].CheckNo, 1044);
  EXPECT_EQ(got[0].EMemo.trimmed(), "March rent");
  EXPECT_EQ(got[1].CheckNo, 88);
}

TEST_F(StatementImportTest, RulesAreStoredMovedAndRemoved) {
  StatementTables tables(*store_);
  AddRule(Rule("A", 'C', "a", 'E', 1));
  AddRule(Rule("B", 'S', "b", 'I', 2));
  AddRule(Rule("C", 'P', "c+", 'E', 3));
  std::vector<ImportRuleRecord> rules;
  ASSERT_TRUE(tables.LoadRules(&rules).ok());
  ASSERT_EQ(rules.size(), 3u);
  ASSERT_TRUE(tables.SwapRules(rules[0].recno, rules[2].recno).ok());
  ASSERT_TRUE(tables.DeleteRule(rules[1].recno).ok());
  ASSERT_TRUE(tables.LoadRules(&rules).ok());
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].RuleName, "C");
  EXPECT_EQ(rules[1].RuleName, "A");
  rules[1].AmtMin = Money::FromCents(1000);
  rules[1].AmtMax = Money::FromCents(5000);
  ASSERT_TRUE(tables.StoreRule(&rules[1]).ok());
  ASSERT_TRUE(tables.LoadRules(&rules).ok());
  EXPECT_EQ(rules[1].AmtMin, Money::FromCents(1000));
  EXPECT_EQ(rules[1].AmtMax, Money::FromCents(5000));
  EXPECT_FALSE(rules[0].AmtMin.has_value());

  // A value that would be cut short is refused, and nothing is stored.
  ImportRuleRecord long_one = Rule("Long", 'C', "", 'E', 1);
  long_one.Pattern = QString(61, 'x');
  EXPECT_TRUE(tables.StoreRule(&long_one).IsInvalidArgument());
  // A character Windows-1252 lacks would be stored as '?'.
  ImportRuleRecord greek = Rule("Greek", 'P', "Ταβέρνα", 'E', 1);
  EXPECT_TRUE(tables.StoreRule(&greek).IsInvalidArgument());
  ASSERT_TRUE(tables.LoadRules(&rules).ok());
  EXPECT_EQ(rules.size(), 2u);
  EXPECT_FALSE(store_->AnyTableOpen());
}

TEST_F(StatementImportTest, ARuleTableWrittenElsewhereWithABadValueIsRefusedByRecord) {
  AddRule(Rule("A", 'C', "a", 'E', 1));
  {
    Engine engine(dir_.path());
    engine.set_auto_open(false);
    Table* t = OpenTable(engine, "STMRULE");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Go(1) == Table::kOnRecord);
    ASSERT_TRUE(t->SetText(t->FieldIndex("MatchHow"), "X").ok());
    ASSERT_TRUE(engine.CloseAll().ok());
  }
  std::vector<ImportRuleRecord> rules;
  const Status s = StatementTables(*store_).LoadRules(&rules);
  EXPECT_TRUE(s.IsCorruption());
  EXPECT_NE(s.message().find("STMRULE.dbf record 1: MatchHow is neither C, S nor P"), std::string::npos)
      << s.ToString();
  EXPECT_TRUE(rules.empty());
  // kprdata check says so too, and writes nothing.
  const std::string before = ReadFileBytes(Path("STMRULE.dbf"));
  const std::vector<std::string> problems = CheckDataDirectory(dir_.path());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("STMRULE.dbf record 1"), std::string::npos) << problems[0];
  EXPECT_EQ(ReadFileBytes(Path("STMRULE.dbf")), before);
}

}  // namespace
}  // namespace kpr::testing
