// The income and expense summaries on a small book: a fiscal year from
// 1 July, records on the range's edges and before the fiscal year, amounts
// that cancel, a negative amount, a deleted record, a record of an account
// the chart lacks and one of a folder not chosen.
#include "reports/summary_report.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "reports/report_export.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

class SummaryReportTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddFolders({1, 2, 3});
    UseFiscalStart(7, 1);
  }

  // The report for folders 1 and 2 over June 1999, or nullptr when empty.
  std::unique_ptr<ReportDocument> Build(bool income, std::vector<int> folders = {1, 2},
                                        QDate from = QDate(1999, 6, 1),
                                        QDate through = QDate(1999, 6, 30)) {
    return BuildReport(SummaryReport(*store_, income), std::move(folders), from, through);
  }

};

TEST_F(SummaryReportTest, PeriodPriorAndYearToDateBySection) {
  AddChart(true, {{3, "Fees", true}, {5, "Sales", true}, {7, "Grant", false}});
  AddEntries(true, {
                       {3, 1, QDate(1999, 6, 1), 10000},    // first day: period
                       {3, 1, QDate(1999, 6, 30), 10},      // last day: period
                       {3, 1, QDate(1999, 5, 31), 5000},    // day before: prior
                       {3, 2, QDate(1998, 7, 1), 1},        // fiscal start: prior
                       {3, 1, QDate(1998, 6, 30), 99900},   // before the fiscal year
                       {3, 1, QDate(1999, 7, 1), 700},      // after the range
                       {3, 3, QDate(1999, 6, 2), 500000},   // folder not chosen
                       {3, 1, QDate(1999, 6, 3), 30000, true},  // deleted
                       {5, 1, QDate(1999, 6, 10), 2000},    // these two cancel
                       {5, 2, QDate(1999, 6, 11), -2000},
                       {7, 2, QDate(1999, 6, 15), -1250},   // negative
                       {9, 1, QDate(1999, 6, 5), 100000},   // account not in the chart
                   });
  auto doc = Build(true);
  ASSERT_NE(doc, nullptr);
  const auto lines = Lines(*doc);
  auto row = [](const char* acnt, const char* name, const char* period, const char* prior,
                const char* ytd) {
    QString l = QString(acnt).rightJustified(5) + "  " + QString(name);
    l = l.leftJustified(37) + QString(period).rightJustified(13) + QString(prior).rightJustified(13) +
        QString(ytd).rightJustified(13);
    while (l.endsWith(' ')) l.chop(1);
    return l;
  };
  EXPECT_TRUE(Has(lines, row("3", "Fees", "100.10", "50.01", "150.11")));
  EXPECT_TRUE(Has(lines, row("", "Total Taxable Income", "100.10", "50.01", "150.11")));
  EXPECT_TRUE(Has(lines, row("7", "Grant", "-12.50", "0.00", "-12.50")));
  EXPECT_TRUE(Has(lines, row("", "Total Non-Taxable Income", "-12.50", "0.00", "-12.50")));
  EXPECT_TRUE(Has(lines, row("", "GRAND TOTAL", "87.60", "50.01", "137.61")));
  for (const QString& l : lines) {
    EXPECT_FALSE(l.contains("Sales")) << "amounts that cancel are not listed";
  }
  bool titled = false, included = false;
  for (const QString& l : lines) {
    titled |= l.trimmed() == "Income Summary Report";  // two folders: no folder name
    included |= l.startsWith("Included Folders:");
  }
  EXPECT_TRUE(titled);
  EXPECT_TRUE(included);
  EXPECT_TRUE(Has(lines, "for 06/01/99 through 06/30/99") ||
              std::any_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.trimmed() == "for 06/01/99 through 06/30/99";
              }));
  ExpectGolden("income_summary.txt", ExportBytes(*doc, ExportLayout::kText));
}

TEST_F(SummaryReportTest, OneFolderNamesItInTheTitleAndListsNoFolders) {
  AddChart(false, {{4, "Rent", true}});
  AddEntries(false, {{4, 2, QDate(1999, 6, 1), 12345}});
  auto doc = Build(false, {2});
  ASSERT_NE(doc, nullptr);
  const auto lines = Lines(*doc);
  bool titled = false, included = false;
  for (const QString& l : lines) {
    titled |= l.trimmed() == "Folder 2 Expense Summary Report";
    included |= l.startsWith("Included Folders:");
  }
  EXPECT_TRUE(titled);
  EXPECT_FALSE(included);
}

TEST_F(SummaryReportTest, NothingInTheFiscalYearIsNoData) {
  AddChart(true, {{3, "Fees", true}});
  AddEntries(true, {{3, 1, QDate(1998, 6, 30), 100}, {3, 1, QDate(1999, 7, 1), 100}});
  EXPECT_EQ(Build(true), nullptr);
  const std::vector<QString> progress = ui_.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), "show:Building Report");
  EXPECT_EQ(progress.back(), "hide");
}

// With the range starting on the fiscal year's first day nothing is prior.
TEST_F(SummaryReportTest, RangeFromTheFiscalStartHasNoPrior) {
  AddChart(true, {{3, "Fees", true}});
  AddEntries(true, {{3, 1, QDate(1998, 7, 1), 100}, {3, 1, QDate(1998, 6, 30), 100}});
  auto doc = Build(true, {1, 2}, QDate(1998, 7, 1), QDate(1998, 7, 31));
  ASSERT_NE(doc, nullptr);
  bool found = false;
  for (const QString& l : Lines(*doc)) {
    if (l.contains("Fees")) {
      found = true;
      EXPECT_TRUE(l.endsWith("1.00         0.00         1.00")) << l.toStdString();
    }
  }
  EXPECT_TRUE(found);
}

// kprdata gives the viewer's export bytes for the same folders and range,
// and refuses what the folder window and the range boxes would not take.
TEST_F(SummaryReportTest, KprdataGivesTheViewersExportBytes) {
  Clock::Reset();  // the command dates its pages today, in the system's locale
  LocaleFormats::ResetForTesting();
  store_->OpenSettings();
  store_->UseSettings(store_->LoadSettings());  // the fiscal year as the file has it
  store_->CloseAll();
  AddChart(true, {{3, "Fees", true}, {7, "Grant", false}});
  AddEntries(true, {{3, 1, QDate(1999, 6, 1), 10000}, {7, 2, QDate(1999, 6, 15), -1250},
                    {3, 3, QDate(1999, 5, 2), 700}});
  const QString kprdata = QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata";
  const QString dir = QString::fromStdString(dir_.path());
  const QStringList range = {"--from", "1999-06-01", "--through", "1999-06-30"};
  const struct {
    QStringList args;
    int status;
    std::vector<int> folders;
    ExportLayout layout;
  } cases[] = {
      {range + QStringList{"--format", "txt"}, 0, {1, 2, 3}, ExportLayout::kText},
      {range + QStringList{"--folders", "2,1", "--format", "tsv"}, 0, {1, 2}, ExportLayout::kTabs},
      {range + QStringList{"--folders", "3", "--format", "txt"}, 0, {3}, ExportLayout::kText},
      {QStringList{"--from", "1998-01-01", "--through", "1998-01-31", "--folders", "2", "--format",
                   "txt"},
       1, {}, ExportLayout::kText},
      {range + QStringList{"--folders", "9", "--format", "txt"}, 2, {}, ExportLayout::kText},
      {QStringList{"--from", "1999-06-30", "--through", "1999-06-01", "--format", "txt"}, 2, {},
       ExportLayout::kText},
      {QStringList{"--from", "30/06/99", "--format", "txt"}, 2, {}, ExportLayout::kText},
      {range + QStringList{"--chart", "income", "--format", "txt"}, 2, {}, ExportLayout::kText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess p;
    p.start(kprdata, QStringList{"report", dir, "income-summary"} + c.args);
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitCode(), c.status) << p.readAllStandardError().toStdString();
    if (c.status == 0) {
      auto doc = Build(true, c.folders);
      ASSERT_NE(doc, nullptr);
      EXPECT_EQ(p.readAllStandardOutput(), ExportBytes(*doc, c.layout));
    }
    if (c.status == 1) {
      EXPECT_TRUE(p.readAllStandardError().contains("Report contains no data."));
    }
  }
}

}  // namespace
}  // namespace kpr
