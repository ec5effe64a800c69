// The weekly and monthly profit reports: periods from the range's first day
// (weeks) or the first of its month (months), cut at the range's end; income
// and expenses split by their account's flag, a missing account counting as
// not flagged; the totals.
#include "reports/profit_report.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

class ProfitReportTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddFolders({1, 2});
    AddChart(true, {{3, "Fees", true}, {7, "Grant", false}});
    AddChart(false, {{4, "Rent", true}, {8, "Lunch", false}});
  }

  std::unique_ptr<ReportDocument> Build(bool weekly, QDate from, QDate through,
                                        std::vector<int> folders = {1}) {
    return BuildReport(Profit(*store_, weekly), std::move(folders), ProfitStart(from, weekly),
                       through);
  }

  // Cell 0 (the period's end) of every line after the headings.
  static std::vector<QString> Periods(const ReportDocument& doc) {
    std::vector<QString> out;
    bool in = false;
    for (const QString& l : Lines(doc)) {
      if (in && !l.isEmpty()) out.push_back(l.left(8).trimmed());
      if (l.startsWith("Ending")) in = true;
    }
    return out;
  }
};

TEST_F(ProfitReportTest, WeeksStartOnTheFirstDayAndTheLastIsCut) {
  auto doc = Build(true, QDate(1999, 1, 6), QDate(1999, 1, 31));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Periods(*doc),
            (std::vector<QString>{"01/12/99", "01/19/99", "01/26/99", "01/31/99", "Totals"}));
  auto one_day = Build(true, QDate(1999, 1, 6), QDate(1999, 1, 6));
  ASSERT_NE(one_day, nullptr);
  EXPECT_EQ(Periods(*one_day), (std::vector<QString>{"01/06/99", "Totals"}));
  EXPECT_EQ(Build(true, QDate(1999, 1, 7), QDate(1999, 1, 6)), nullptr) << "an empty range";
}

TEST_F(ProfitReportTest, MonthsStartOnTheFirstOfTheMonthInTheTitleToo) {
  auto doc = Build(false, QDate(1999, 3, 15), QDate(1999, 5, 10));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Periods(*doc), (std::vector<QString>{"03/31/99", "04/30/99", "05/10/99", "Totals"}));
  bool title = false;
  for (const QString& l : Lines(*doc)) title |= l.trimmed() == "for 03/01/99 through 05/10/99";
  EXPECT_TRUE(title);
}

TEST_F(ProfitReportTest, AmountsSplitByTheAccountsFlags) {
  AddEntries(true, {{3, 1, QDate(1999, 1, 12), 10000},   // taxable, last day of week 1
                    {7, 1, QDate(1999, 1, 13), 2000},    // non-taxable, week 2
                    {9, 1, QDate(1999, 1, 13), 500},     // missing account: non-taxable
                    {3, 2, QDate(1999, 1, 13), 99999}}); // folder not chosen
  AddEntries(false, {{4, 1, QDate(1999, 1, 6), 3000},    // deductible, first day
                     {8, 1, QDate(1999, 1, 19), 1250},   // non-deductible
                     {6, 1, QDate(1999, 1, 20), 100}});  // missing account: non-deductible
  auto doc = Build(true, QDate(1999, 1, 6), QDate(1999, 1, 31));
  ASSERT_NE(doc, nullptr);
  std::vector<QString> rows;
  bool in = false;
  for (const QString& l : Lines(*doc)) {
    if (in && !l.isEmpty()) rows.push_back(l.simplified());
    if (l.startsWith("Ending")) in = true;
  }
  // taxable, deductible, taxable profit, non-taxable, non-deductible, net
  EXPECT_EQ(rows, (std::vector<QString>{
                      "01/12/99 100.00 30.00 70.00 0.00 0.00 70.00",
                      "01/19/99 0.00 0.00 0.00 25.00 12.50 12.50",
                      "01/26/99 0.00 0.00 0.00 0.00 1.00 -1.00",
                      "01/31/99 0.00 0.00 0.00 0.00 0.00 0.00",
                      "Totals 100.00 30.00 70.00 25.00 13.50 81.50",
                  }));
}

TEST_F(ProfitReportTest, KprdataGivesTheViewersExportBytes) {
  Clock::Reset();  // the command dates its pages today, in the system's locale
  LocaleFormats::ResetForTesting();
  AddEntries(true, {{3, 1, QDate(1999, 3, 20), 10000}});
  for (const char* name : {"weekly-profit", "monthly-profit"}) {
    SCOPED_TRACE(name);
    QProcess p;
    p.start(QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata",
            {"report", QString::fromStdString(dir_.path()), name, "--from", "1999-03-15",
             "--through", "1999-05-10", "--folders", "1", "--format", "txt"});
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    auto doc = Build(std::string(name) == "weekly-profit", QDate(1999, 3, 15), QDate(1999, 5, 10));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(p.readAllStandardOutput(), ExportBytes(*doc, ExportLayout::kText));
  }
}

}  // namespace
}  // namespace kpr
