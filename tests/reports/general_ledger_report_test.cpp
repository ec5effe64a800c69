// The general ledger: opening totals before the fiscal year and within it,
// income before expenses on a date, empty credit or debit cells, a zero
// record, folders not chosen and records after the range left out, and the
// closing totals.
#include "reports/general_ledger_report.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "reports/report_printer.h"

#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

class GeneralLedgerTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    AddFolders({1, 2, 3});
    UseFiscalStart(7, 1);
  }

  std::unique_ptr<ReportDocument> Build(QDate from = QDate(1999, 6, 1),
                                        QDate through = QDate(1999, 6, 30)) {
    store_->OpenFolders();
    store_->OpenExpenses();
    store_->OpenIncomes();
    ReportLayout layout;
    EXPECT_TRUE(BuildFolderReport(*store_, GeneralLedger(*store_),
                                  MakeScope(*store_, {1, 2}, from, through), 60, layout));
    store_->CloseAll();
    return layout.TakeDocument();
  }

  // The ledger's lines after the column headings, up to the closing totals.
  static std::vector<QString> Body(const ReportDocument& doc) {
    std::vector<QString> out;
    bool in = false;
    for (const QString& l : Lines(doc)) {
      if (in && !l.isEmpty()) out.push_back(l);
      if (l.startsWith("Date")) in = true;
      if (in && l.contains("Fiscal YTD Totals") && out.size() > 2) break;
    }
    return out;
  }
};

TEST_F(GeneralLedgerTest, OpeningTotalsMergedRecordsAndClosingTotals) {
  AddEntries(true, {
                       {3, 1, QDate(1998, 6, 30), 100000, false, "Old income"},  // prior year
                       {3, 2, QDate(1999, 2, 1), 20000, false, "Winter fees"},   // fiscal
                       {3, 1, QDate(1999, 6, 10), 5000, false, "Fee"},
                       {3, 1, QDate(1999, 6, 12), 0, false, "Nothing"},
                       {3, 3, QDate(1999, 6, 11), 777, false, "Other folder"},
                       {3, 1, QDate(1999, 7, 1), 888, false, "After"},
                   });
  AddEntries(false, {
                        {4, 1, QDate(1998, 1, 5), 30000, false, "Old rent"},   // prior year
                        {4, 2, QDate(1999, 6, 10), 1250, false, "Stamps"},   // same date as Fee
                        {4, 1, QDate(1999, 6, 30), 2500, false, "Last day"},
                    });
  auto doc = Build();
  // In the text export a 13-character amount that would start inside the
  // text before it follows that text directly (descriptions are as stored,
  // 30 characters), so the amounts stand further right than their columns.
  const std::vector<QString> want = {
      "          Prior Year Totals               1,000.00       300.00       700.00",
      "          Fiscal YTD Totals                 200.00                 900.00",
      "06/10/99  Fee                                   50.00              950.00",
      "06/10/99  Stamps                                        12.50       937.50",
      "06/12/99  Nothing                                                  937.50",
      "06/30/99  Last day                                      25.00       912.50",
      "          Fiscal YTD Totals               1,250.00       337.50       912.50",
  };
  EXPECT_EQ(Body(*doc), want);
  // A tab-separated line carries the credit or the debit as its third field.
  const QString tabs = QString::fromLatin1(ExportBytes(*doc, ExportLayout::kTabs));
  bool stamps = false;
  for (const QString& line : tabs.split("\r\n")) {
    if (!line.startsWith("06/10/99\tStamps")) continue;
    stamps = true;
    const QStringList fields = line.split('\t');
    ASSERT_EQ(fields.size(), 4) << line.toStdString();
    EXPECT_EQ(fields[2].trimmed(), "12.50");
    EXPECT_EQ(fields[3].trimmed(), "937.50");
  }
  EXPECT_TRUE(stamps) << tabs.toStdString();
}

// Amounts of ten million and more fill their 13 columns: the text export,
// the PDF and the viewer keep a blank between them and the amount before.
TEST_F(GeneralLedgerTest, AmountsWiderThanTheirColumnStayApart) {
  AddEntries(true, {{3, 1, QDate(1999, 6, 10), 6898565369, false, "Sale of the building"}});
  AddEntries(false, {{4, 1, QDate(1999, 6, 11), 139321, false, "Fees"}});
  auto doc = Build();
  const QString text = QString::fromLatin1(ExportBytes(*doc, ExportLayout::kText));
  EXPECT_TRUE(text.contains("06/11/99  Fees                                       1,393.21 68,984,260.48\r\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Fiscal YTD Totals          68,985,653.69     1,393.21 68,984,260.48\r\n"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("1,393.2168,984,260.48"));
  const QString pdf = QString::fromStdString(Path("ledger.pdf"));
  QFont font("DejaVu Sans Mono");
  font.setPointSize(10);
  ASSERT_TRUE(PrintReportToPdf(*doc, font, nullptr, pdf));
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  p.waitForFinished(60000);
  const QString pages = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(pages.contains(QRegularExpression("1,393\\.21\\s+68,984,260\\.48"))) << pages.toStdString();
}

TEST_F(GeneralLedgerTest, RangeFromTheFiscalStartLeavesTheSecondOpeningLineEmpty) {
  AddEntries(true, {{3, 1, QDate(1999, 6, 30), 1000}});
  auto doc = Build(QDate(1999, 7, 1), QDate(1999, 7, 31));
  const auto body = Body(*doc);
  ASSERT_GE(body.size(), 3u);
  EXPECT_TRUE(body[0].contains("Prior Year Totals"));
  EXPECT_TRUE(body[0].endsWith("10.00"));
  EXPECT_EQ(body[1], "          Fiscal YTD Totals                                         10.00");
}

TEST_F(GeneralLedgerTest, KprdataGivesTheViewersExportBytes) {
  Clock::Reset();  // the command dates its pages today, in the system's locale
  LocaleFormats::ResetForTesting();
  store_->OpenSettings();
  store_->UseSettings(store_->LoadSettings());  // the fiscal year as the file has it
  store_->CloseAll();
  AddEntries(true, {{3, 1, QDate(1999, 6, 10), 5000, false, "Fee"}});
  AddEntries(false, {{4, 2, QDate(1999, 6, 10), 1250, false, "Stamps"}});
  QProcess p;
  p.start(QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata",
          {"report", QString::fromStdString(dir_.path()), "general-ledger", "--from", "1999-06-01",
           "--through", "1999-06-30", "--folders", "1,2", "--format", "tsv"});
  ASSERT_TRUE(p.waitForFinished(60000)) << p.errorString().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(p.readAllStandardOutput(), ExportBytes(*Build(), ExportLayout::kTabs));
}

}  // namespace
}  // namespace kpr
