// Every folder report on one small book, compared byte for byte with golden
// text (.txt) and tab-delimited (.asc) exports, for one folder, several
// folders and all of them. The book: a fiscal year from 1 July; records on
// the range's edges, on the fiscal year's start and just outside; deleted
// and archived records; a record of a folder and one of an account missing
// from their tables; amounts that cancel; negative amounts; accented and
// 30-character texts; enough records for page breaks on short pages.
//
// Also: a table of boundary dates and where the summary and the general
// ledger put each one.
#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <optional>

#include "reports/detail_report.h"
#include "reports/general_ledger_report.h"
#include "reports/headless_report.h"
#include "reports/profit_report.h"
#include "reports/report_export.h"
#include "reports/summary_report.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

const QString k30 = "Consulting & Advisory Services";  // 30 characters

class GoldenReportTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    UseFiscalStart(7, 1);
  }

  void AddNamedFolders(const std::vector<FolderRecord>& folders) {
    store_->OpenFolders();
    for (const FolderRecord& f : folders) {
      ASSERT_TRUE(store_->folders().AppendBlank().ok());
      ASSERT_TRUE(store_->StoreFolder(f).ok());
    }
    store_->CloseAll();
  }

  void AddIncome(const IncomeRecord& r, bool deleted = false) {
    store_->OpenIncomes();
    ASSERT_TRUE(store_->incomes().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreIncome(r).ok());
    if (deleted) {
      ASSERT_TRUE(store_->incomes().Delete().ok());
    }
    store_->CloseAll();
  }

  void AddExpense(const ExpenseRecord& r, bool deleted = false) {
    store_->OpenExpenses();
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreExpense(r).ok());
    if (deleted) {
      ASSERT_TRUE(store_->expenses().Delete().ok());
    }
    store_->CloseAll();
  }
};

QDateTime Day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class BookReportTest : public GoldenReportTest {
 protected:
  void SetUp() override {
    GoldenReportTest::SetUp();
    AddNamedFolders({{1, "Main Street"}, {2, QString::fromUtf8("Café Nord")}, {3, "Online Shop"}});
    AddChart(true, {{3, "Fees", true},
                    {5, QString::fromUtf8("Crème brûlée catering"), true},
                    {7, "Grant", false},
                    {8, k30, false}});
    AddChart(false, {{10, "Rent", true},
                     {12, "Office Supplies and Stationery", true},
                     {14, QString::fromUtf8("Fines & Pénalités"), false}});
    // Incomes.
    AddIncome({3, Day(1999, 5, 1), "First day of the range", Money::FromCents(10000), 1});
    AddIncome({3, Day(1999, 6, 30), "Last day of the range", Money::FromCents(25), 2});
    AddIncome({3, Day(1999, 4, 30), "Day before the range", Money::FromCents(5000), 1});
    AddIncome({3, Day(1998, 7, 1), "Fiscal year start", Money::FromCents(1), 3});
    AddIncome({3, Day(1998, 6, 30), "Before the fiscal year", Money::FromCents(99900), 1});
    AddIncome({3, Day(1999, 7, 1), "After the range", Money::FromCents(700), 1});
    AddIncome({3, Day(1999, 5, 3), "Deleted", Money::FromCents(30000), 1}, /*deleted=*/true);
    AddIncome({5, Day(1999, 5, 10), QString::fromUtf8("Crème brûlée for Zoë"),
               Money::FromCents(2000), 2, false, /*archived=*/true});
    AddIncome({5, Day(1999, 5, 11), "Refund of the 5/10 order", Money::FromCents(-2000), 2});
    AddIncome({7, Day(1999, 6, 15), "Grant repaid", Money::FromCents(-1250), 3});
    AddIncome({8, Day(1999, 6, 2), k30, Money::FromCents(123456789), 1});
    AddIncome({99, Day(1999, 6, 5), "Account missing from chart", Money::FromCents(4200), 2});
    AddIncome({3, Day(1999, 6, 6), "Folder missing from table", Money::FromCents(77700), 9});
    for (int day = 1; day <= 28; day += 3) {
      AddIncome({day % 2 ? 3 : 5, Day(1999, 6, day), QString("Invoice %1").arg(1000 + day),
                 Money::FromCents(1000 + day * 7), day % 3 + 1});
    }
    // Expenses.
    AddExpense({Day(1999, 5, 1), 101, 10, 1, "Landlord Ltd", Money::FromCents(80000), "May rent"});
    AddExpense({Day(1999, 6, 30), 0, 12, 2, QString::fromUtf8("Bürobedarf GmbH"),
                Money::FromCents(1999), QString()});
    AddExpense({Day(1998, 7, 1), 99999999, 10, 3, "Fiscal year start", Money::FromCents(300),
                k30});
    AddExpense({Day(1998, 6, 30), 55, 10, 1, "Before the fiscal year", Money::FromCents(4400),
                QString()});
    AddExpense({Day(1999, 5, 20), 202, 14, 2, "Parking fine", Money::FromCents(3500), "Cancelled"});
    AddExpense({Day(1999, 5, 21), 203, 14, 2, "Parking fine refund", Money::FromCents(-3500),
                QString()});
    AddExpense({Day(1999, 6, 1), 204, 12, 1, "Deleted", Money::FromCents(999), QString()},
               /*deleted=*/true);
    AddExpense({Day(1999, 6, 3), 205, 12, 3, k30, Money::FromCents(12345), QString::fromUtf8("Réunion"),
                /*archived=*/true});
    AddExpense({Day(1999, 6, 4), 206, 42, 1, "Account missing from chart", Money::FromCents(610),
                QString()});
    AddExpense({Day(1999, 6, 8), 207, 10, 9, "Folder missing from table", Money::FromCents(1),
                QString()});
    for (int day = 2; day <= 29; day += 3) {
      AddExpense({Day(1999, 5, day), 300 + day, day % 2 ? 10 : 12, day % 3 + 1,
                  QString("Supplier %1").arg(day), Money::FromCents(500 + day * 11),
                  day % 4 == 0 ? QString("Memo %1").arg(day) : QString()});
    }
  }
};

// The folder choices and the range every golden report is built for.
const std::vector<std::vector<int>> kChoices = {{2}, {1, 3}, {1, 2, 3}};
const QDate kFrom(1999, 5, 1), kThrough(1999, 6, 30);

TEST_F(BookReportTest, EveryReportMatchesItsGoldenFiles) {
  const struct {
    const char* name;
    std::function<FolderReport()> report;
    QDate from;
  } reports[] = {
      {"book_income_summary", [&] { return SummaryReport(*store_, true); }, kFrom},
      {"book_expense_summary", [&] { return SummaryReport(*store_, false); }, kFrom},
      {"book_income_detail", [&] { return DetailReport(*store_, true, std::nullopt); }, kFrom},
      {"book_expense_detail", [&] { return DetailReport(*store_, false, std::nullopt); }, kFrom},
      {"book_income_detail_account_5",
       [&] { return DetailReport(*store_, true, DetailAccount{5, "Sales"}); }, kFrom},
      {"book_expense_detail_account_12",
       [&] { return DetailReport(*store_, false, DetailAccount{12, "Supplies"}); }, kFrom},
      {"book_general_ledger", [&] { return GeneralLedger(*store_); }, kFrom},
      {"book_weekly_profit", [&] { return Profit(*store_, true); }, ProfitStart(kFrom, true)},
      {"book_monthly_profit", [&] { return Profit(*store_, false); },
       ProfitStart(QDate(1999, 5, 17), false)},
  };
  for (const auto& r : reports) {
    SCOPED_TRACE(r.name);
    QByteArray text, tabs;
    for (const std::vector<int>& folders : kChoices) {
      QByteArray heading = "==== folders";
      for (int f : folders) heading += " " + QByteArray::number(f);
      heading += " ====\r\n";
      text += heading;
      tabs += heading;
      // Short pages, so that the longer reports break.
      auto doc = BuildReport(r.report(), folders, r.from, kThrough, 24);
      if (!doc) {
        text += "(no data)\r\n";
        tabs += "(no data)\r\n";
        continue;
      }
      text += ExportBytes(*doc, ExportLayout::kText);
      tabs += ExportBytes(*doc, ExportLayout::kTabs);
    }
    ExpectGolden((std::string(r.name) + ".txt").c_str(), text);
    ExpectGolden((std::string(r.name) + ".asc").c_str(), tabs);
  }
}

// A report without a window streams its lines as they are made: the bytes
// are those of the whole document's export, for every report and layout.
TEST_F(BookReportTest, StreamedReportsExportAsTheirDocuments) {
  using Build = std::function<std::unique_ptr<ReportDocument>(const ReportLineSink&)>;
  const std::vector<int> all = {1, 2, 3};
  const struct {
    const char* name;
    Build build;
  } reports[] = {
      {"chart of accounts",
       [&](const ReportLineSink& s) { return BuildChartOfAccountsDocument(*store_, true, 24, s); }},
      {"expense summary",
       [&](const ReportLineSink& s) {
         return BuildSummaryDocument(*store_, false, all, kFrom, kThrough, 24, s);
       }},
      {"expense detail",
       [&](const ReportLineSink& s) {
         std::unique_ptr<ReportDocument> doc;
         EXPECT_TRUE(BuildDetailDocument(*store_, false, all, kFrom, kThrough, std::nullopt, 24,
                                         &doc, s).ok());
         return doc;
       }},
      {"general ledger",
       [&](const ReportLineSink& s) {
         return BuildGeneralLedgerDocument(*store_, all, kFrom, kThrough, 24, s);
       }},
      {"weekly profit",
       [&](const ReportLineSink& s) {
         return BuildProfitDocument(*store_, true, all, kFrom, kThrough, 24, nullptr, s);
       }},
  };
  for (const auto& r : reports) {
    for (const ExportLayout layout : {ExportLayout::kText, ExportLayout::kTabs}) {
      SCOPED_TRACE(r.name);
      const std::unique_ptr<ReportDocument> held = r.build(nullptr);
      ASSERT_FALSE(held->Empty());
      QByteArray streamed;
      int pieces = 0;
      {
        ExportStream stream(layout, [&](const char* data, size_t size) {
          streamed.append(data, static_cast<qsizetype>(size));
          ++pieces;
          return true;
        });
        const std::unique_ptr<ReportDocument> kept = r.build(stream.sink());
        EXPECT_EQ(kept->LastLine(), held->LastLine());
      }
      EXPECT_EQ(streamed, ExportBytes(*held, layout));
      EXPECT_EQ(pieces, 1) << "a small report is written in one piece";
    }
  }
}

// Where a record of one date lands: in the summary's period or prior
// column or in neither; in the ledger's "Prior Year Totals", its first
// "Fiscal YTD Totals", a line of the range, or nowhere.
TEST_F(GoldenReportTest, BoundaryDatesSplitIntoPriorPeriodAndYear) {
  enum Summary { kNone, kPrior, kPeriod };
  enum Ledger { kNowhere, kPriorYear, kFiscalYtd, kLine };
  const struct Case {
    int fy_month, fy_day;
    QDate from, through, date;
    Summary summary;
    Ledger ledger;
  } cases[] = {
      // Fiscal year from 1 July, range June 1999.
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1998, 6, 30}, kNone, kPriorYear},
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1998, 7, 1}, kPrior, kFiscalYtd},
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1999, 5, 31}, kPrior, kFiscalYtd},
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1999, 6, 1}, kPeriod, kLine},
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1999, 6, 30}, kPeriod, kLine},
      {7, 1, {1999, 6, 1}, {1999, 6, 30}, {1999, 7, 1}, kNone, kNowhere},
      // The range starts on the fiscal year's first day: no prior.
      {7, 1, {1999, 7, 1}, {1999, 7, 31}, {1999, 6, 30}, kNone, kPriorYear},
      {7, 1, {1999, 7, 1}, {1999, 7, 31}, {1999, 7, 1}, kPeriod, kLine},
      // A range starting before the fiscal day in its month.
      {7, 15, {1999, 7, 10}, {1999, 7, 31}, {1998, 7, 14}, kNone, kPriorYear},
      {7, 15, {1999, 7, 10}, {1999, 7, 31}, {1998, 7, 15}, kPrior, kFiscalYtd},
      // Calendar fiscal year; a leap day.
      {1, 1, {2000, 3, 1}, {2000, 3, 31}, {1999, 12, 31}, kNone, kPriorYear},
      {1, 1, {2000, 3, 1}, {2000, 3, 31}, {2000, 1, 1}, kPrior, kFiscalYtd},
      {1, 1, {2000, 2, 29}, {2000, 2, 29}, {2000, 2, 29}, kPeriod, kLine},
      // Damaged settings: 31 February is taken as the 28th, month 13 as 12.
      {2, 31, {1999, 3, 1}, {1999, 3, 31}, {1999, 2, 27}, kNone, kPriorYear},
      {2, 31, {1999, 3, 1}, {1999, 3, 31}, {1999, 2, 28}, kPrior, kFiscalYtd},
      {13, 1, {1999, 6, 1}, {1999, 6, 30}, {1998, 11, 30}, kNone, kPriorYear},
      {13, 1, {1999, 6, 1}, {1999, 6, 30}, {1998, 12, 1}, kPrior, kFiscalYtd},
  };
  // Each case's record is alone in its folder and its account.
  std::vector<FolderRecord> folders;
  std::vector<AccountRecord> accounts;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    folders.push_back({i + 1, QString("Case %1").arg(i + 1)});
    accounts.push_back({i + 1, QString("Case %1").arg(i + 1), true});
    AddIncome({i + 1, QDateTime(cases[i].date, QTime(0, 0)), "x", Money::FromCents(100 + i), i + 1});
  }
  AddNamedFolders(folders);
  AddChart(true, accounts);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i + 1);
    UseFiscalStart(c.fy_month, c.fy_day);
    const QString amount = ReportAmountText(Money::FromCents(100 + i)).trimmed();
    const QString zero = ReportAmountText(Money()).trimmed();
    auto summary = BuildReport(SummaryReport(*store_, true), {i + 1}, c.from, c.through);
    if (c.summary == kNone) {
      EXPECT_EQ(summary, nullptr);
    } else {
      ASSERT_NE(summary, nullptr);
      // The account's line: period, prior, year to date.
      QStringList line;
      for (const QString& l : Lines(*summary)) {
        if (l.startsWith(QString("%1 ").arg(i + 1, 5))) line = l.split(' ', Qt::SkipEmptyParts);
      }
      ASSERT_GE(line.size(), 5) << "no line for the account";
      EXPECT_EQ(line[line.size() - 3], c.summary == kPeriod ? amount : zero);
      EXPECT_EQ(line[line.size() - 2], c.summary == kPrior ? amount : zero);
      EXPECT_EQ(line[line.size() - 1], amount);
    }
    auto ledger = BuildReport(GeneralLedger(*store_), {i + 1}, c.from, c.through);
    ASSERT_NE(ledger, nullptr);  // the opening lines are always there
    // The credit cell of the first line with the description.
    auto credit_of = [&](const QString& description) {
      for (int line = 0; line <= ledger->LastLine(); ++line) {
        if (ledger->Cell(1, line).startsWith("L10" + description)) {
          return ledger->Cell(2, line).mid(3).trimmed();
        }
      }
      return QString();
    };
    EXPECT_EQ(credit_of("Prior Year Totals") == amount, c.ledger == kPriorYear);
    EXPECT_EQ(credit_of("Fiscal YTD Totals") == amount, c.ledger == kFiscalYtd);  // the opening one
    EXPECT_EQ(credit_of("x ") == amount, c.ledger == kLine);
  }
}

}  // namespace
}  // namespace kpr
