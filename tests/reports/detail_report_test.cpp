// The expense and income detail reports: records on the range's edges, in
// date then account order, the memo line, a missing check number, the
// account variant and an empty range.
#include "reports/detail_report.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

class DetailReportTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddFolders({1, 2});
  }

  std::unique_ptr<ReportDocument> Build(bool income, std::optional<DetailAccount> account = {},
                                        QDate from = QDate(1999, 6, 1),
                                        QDate through = QDate(1999, 6, 30)) {
    return BuildReport(DetailReport(*store_, income, account), {1}, from, through);
  }

  // The record lines of a report: those after the column headings' line.
  static std::vector<QString> Body(const ReportDocument& doc, const QString& heading_start) {
    // The heading line itself is not taken, because in is set only after it is checked; blank
    // lines after it are skipped.
    const auto lines = Lines(doc);
    std::vector<QString> out;
    bool in = false;
    for (const QString& l : lines) {
      if (in && !l.isEmpty()) out.push_back(l);
      if (l.startsWith(heading_start)) in = true;
    }
    return out;
  }
};

TEST_F(DetailReportTest, ExpensesByDateThenAccountWithMemoLinesAndTheTotal) {
  // Only folder 1 in June counts: Stamps, Landlord and Last Day, 500 + 12345 + 300 = 13145 cents,
  // printed as 131.45. Before, After and Other Folder fall outside by date or folder.
  AddEntries(false, {
                        {9, 1, QDate(1999, 6, 30), 300, false, "Last Day", "", 0},
                        {4, 1, QDate(1999, 6, 1), 12345, false, "  Landlord  ", "June rent", 1001},
                        {2, 1, QDate(1999, 6, 1), 500, false, "Stamps", "", 7},
                        {4, 1, QDate(1999, 5, 31), 999, false, "Before", "", 0},
                        {4, 1, QDate(1999, 7, 1), 999, false, "After", "", 0},
                        {4, 2, QDate(1999, 6, 2), 999, false, "Other Folder", "", 0},
                    });
  auto doc = Build(false);
  ASSERT_NE(doc, nullptr);
  // Check No ends at column 19, Acnt at 24, Paid to / Memo starts at 26,
  // Amount ends at 67.
  const std::vector<QString> want = {
      "06/01/99          7    2  Stamps                               5.00",
      "06/01/99       1001    4  Landlord                           123.45",
      "                          June rent",
      "06/30/99          0    9  Last Day                             3.00",
      "TOTAL EXPENSES                                               131.45",
  };
  // On 06/01, account 2 comes before account 4; the payee is printed without its spaces, the memo
  // takes its own line, and a check number of 0 is printed as 0.
  EXPECT_EQ(Body(*doc, "Date"), want);
}

TEST_F(DetailReportTest, IncomeByDateAndTheAccountVariant) {
  AddEntries(true, {
                       {3, 1, QDate(1999, 6, 5), 1000, false, "Fee A"},
                       {5, 1, QDate(1999, 6, 6), 2000, false, "Sale B"},
                       {3, 1, QDate(1999, 6, 7), -250, false, "Refund"},
                   });
  auto all = Build(true);
  ASSERT_NE(all, nullptr);
  // Three records plus the total line.
  EXPECT_EQ(Body(*all, "Date").size(), 4u);
  // Account 3 alone: Fee A 1000 plus Refund -250 gives 750 cents, printed as 7.50. The padded name
  // appears trimmed in the title.
  auto one = Build(true, DetailAccount{3, "Fees                          "});
  ASSERT_NE(one, nullptr);
  const auto body = Body(*one, "Date");
  ASSERT_EQ(body.size(), 3u);
  EXPECT_TRUE(body[0].contains("Fee A"));
  EXPECT_TRUE(body[1].contains("Refund"));
  EXPECT_TRUE(body[2].startsWith("Total"));
  EXPECT_TRUE(body[2].endsWith("7.50"));
  bool titled = false;
  for (const QString& l : Lines(*one)) titled |= l.trimmed() == "Folder 1 Fees Income Detail Report";
  EXPECT_TRUE(titled);
}

TEST_F(DetailReportTest, NoRecordInRangeOrAReversedRangeIsNoData) {
  AddEntries(true, {{3, 1, QDate(1999, 6, 5), 1000}});
  // July holds no record, a reversed range matches none, and account 5 has no entries here.
  EXPECT_EQ(Build(true, {}, QDate(1999, 7, 1), QDate(1999, 7, 31)), nullptr);
  EXPECT_EQ(Build(true, {}, QDate(1999, 6, 30), QDate(1999, 6, 1)), nullptr);
  EXPECT_EQ(Build(true, DetailAccount{5, "Sales"}), nullptr);
}

// Runs the kprdata tool on the same directory and compares what it prints with this process's own
// text export of the same report. An unknown or non-numeric account ends with status 2; the
// account 5 case leaves out "Elsewhere", which is in folder 2.
TEST_F(DetailReportTest, KprdataGivesTheViewersExportBytes) {
  Clock::Reset();  // the command dates its pages today, in the system's locale
  LocaleFormats::ResetForTesting();
  AddChart(true, {{3, "Fees", true}, {5, "Sales", true}});
  AddEntries(true, {{3, 1, QDate(1999, 6, 5), 1000, false, "Fee A"},
                    {5, 1, QDate(1999, 6, 6), 2000, false, "Sale B"},
                    {5, 2, QDate(1999, 6, 7), 4000, false, "Elsewhere"}});
  const QString kprdata = QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata";
  const QStringList base = {"report",  QString::fromStdString(dir_.path()), "income-detail",
                            "--from",  "1999-06-01",
                            "--through", "1999-06-30",
                            "--folders", "1",
                            "--format",  "txt"};
  const struct {
    QStringList more;
    int status;
    std::optional<DetailAccount> account;
  } cases[] = {
      {{}, 0, {}},
      {{"--account", "5"}, 0, DetailAccount{5, "Sales"}},
      {{"--account", "99"}, 2, {}},
      {{"--account", "x"}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more.join(' ').toStdString());
    QProcess p;
    p.start(kprdata, base + c.more);
    // Waits up to 60 seconds for the tool to finish.
    ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitCode(), c.status) << p.readAllStandardError().toStdString();
    if (c.status != 0) continue;
    auto doc = Build(true, c.account);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(p.readAllStandardOutput(), ExportBytes(*doc, ExportLayout::kText));
  }
}

}  // namespace
}  // namespace kpr
