// The chart of accounts' run, the folder choice, the fiscal year start, and
// kprdata report against the viewer's export.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include "reports/report_export.h"
#include "reports/report_folders.h"
#include "reports/folder_choice_dialog.h"
#include "reports/report_runs.h"
#include "reports/report_viewer.h"
#include "tests/support/paths.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

class ReportFrameTest : public ReportFixture {};

// The expense account table is opened with no records. The test expects the no-data message, a
// progress display that was started with "Building Report" and is hidden at the end, and no
// viewer.
TEST_F(ReportFrameTest, EmptyChartSaysSoAndShowsNoViewer) {
  store_->OpenExpenseAccounts();
  ChartOfAccountsReport({*store_, QFont(), nullptr, nullptr}, false);
  store_->CloseAll();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Report contains no data."});
  EXPECT_EQ(ui_.progress().front(), "show:Building Report");
  EXPECT_FALSE(ui_.progress_visible());
}

// The modal handler sets lines to 1 only when the dialog shown is a ReportViewer. Starting at -1
// shows whether any dialog appeared at all.
TEST_F(ReportFrameTest, ChartOpensTheViewerOnItsDocument) {
  AddChart(true, {{1, "Fees", true}});
  int lines = -1;
  ui_.OnModal([&](QDialog* form) {
    lines = qobject_cast<ReportViewer*>(form) ? 1 : 0;
    return 0;
  });
  store_->OpenIncomeAccounts();
  ChartOfAccountsReport({*store_, QFont(), nullptr, nullptr}, true);
  store_->CloseAll();
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(ui_.texts().empty());
  EXPECT_EQ(ui_.progress().back(), "hide");
}

// Counts of flagged and unflagged accounts, lines per page, the expected number of pages, and the
// heading expected first.
struct ChartCase {
  int flagged, unflagged, per_page;
  int pages;
  const char* first_section;
};

class ChartSectionsTest : public ReportFixture, public ::testing::WithParamInterface<ChartCase> {};

// 7 header lines, one line per account, the section change 6 lines.
TEST_P(ChartSectionsTest, SectionsAndPages) {
  const ChartCase& c = GetParam();
  std::vector<AccountRecord> accounts;
  // Accounts are numbered from 10, and the first `flagged` of them carry the flag.
  for (int i = 0; i < c.flagged + c.unflagged; ++i) {
    accounts.push_back({10 + i, QString("Account %1").arg(i), i < c.flagged});
  }
  AddChart(false, accounts);
  const auto doc = Chart(false, c.per_page);
  const QString text = QString::fromLatin1(ExportBytes(*doc, ExportLayout::kText));
  // Each page heading holds "Page ", so its count is the number of pages.
  EXPECT_EQ(text.count("Page "), c.pages);
  // The first section heading is expected as the fifth line, in cell 0, left-aligned at column 00.
  EXPECT_EQ(doc->Cell(0, 4), "L00" + QString(c.first_section));
  // The non-deductible heading is expected even when no account is unflagged, as in the 20-and-0
  // case.
  EXPECT_TRUE(text.contains("Non-Deductible Accounts"));
  // The second-to-last line is expected to be underlined and the last one blank.
  EXPECT_EQ(doc->Style(doc->LastLine() - 1), "U");
  EXPECT_EQ(doc->Cell(0, doc->LastLine()), "");
}

// Test names join the three counts, for example Deductible20_NonDeductible0_PerPage20. Each case
// differs in at least one count, so the names stay unique.
INSTANTIATE_TEST_SUITE_P(Charts, ChartSectionsTest,
                         ::testing::Values(ChartCase{3, 0, 60, 1, "Deductible Accounts"},
                                           ChartCase{0, 3, 60, 1, "Non-Deductible Accounts"},
                                           ChartCase{20, 0, 20, 2, "Deductible Accounts"},
                                           ChartCase{13, 1, 20, 2, "Deductible Accounts"},
                                           ChartCase{7, 1, 20, 1, "Deductible Accounts"}),
                         [](const auto& info) {
                           const ChartCase& c = info.param;
                           return "Deductible" + std::to_string(c.flagged) + "_NonDeductible" +
                                  std::to_string(c.unflagged) + "_PerPage" +
                                  std::to_string(c.per_page);
                         });

// With no folders the choice is empty and the user is told. With only folder 7, the result is {7}
// with no dialog answer given. A folder number that does not exist gets an empty title.
TEST_F(ReportFrameTest, FolderChoice) {
  store_->OpenFolders();
  EXPECT_TRUE(SelectReportFolders(*store_).empty());
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Create folders before running reports"});
  store_->CloseAll();
  AddFolders({7});
  store_->OpenFolders();
  EXPECT_EQ(SelectReportFolders(*store_), std::vector<int>{7});
  EXPECT_EQ(FolderTitleName(*store_, 7), "Folder 7");
  EXPECT_EQ(FolderTitleName(*store_, 99), "");
  store_->CloseAll();
  // The list then shows 3, 7 and 12 in that order. Clicking rows 2 and 0 therefore picks folders
  // 12 and 3, and cancelling returns no folders.
  AddFolders({3, 12});
  struct Case {
    std::vector<int> clicks;  // rows; -1 = All
    bool run;
    std::vector<int> folders;
  };
  for (const Case& c : {Case{{-1}, true, {3, 7, 12}}, Case{{2, 0}, true, {3, 12}},
                        Case{{-1}, false, {}}}) {
    ui_.OnModal([&](QDialog* form) {
      auto* f = static_cast<FolderChoiceDialog*>(form);
      // Each item starts with the folder number right-aligned in four columns, followed by " - "
      // and the name.
      EXPECT_TRUE(f->list()->item(0)->text().startsWith("   3 - Folder 3 "));
      for (int row : c.clicks) {
        if (row < 0) {
          f->BtnAllClick();
        } else {
          f->list()->item(row)->setSelected(true);
        }
      }
      c.run ? f->BtnRunClick() : f->BtnCancelClick();
      return 0;
    });
    store_->OpenFolders();
    EXPECT_EQ(SelectReportFolders(*store_), c.folders);
    store_->CloseAll();
  }
  // Gives the position of the number in the list, or -1 when it is absent.
  EXPECT_EQ(SelectedFolderIndex({3, 12}, 12), 1);
  EXPECT_EQ(SelectedFolderIndex({}, 3), -1);
}

// By keyboard: the arrows move, Space toggles the current folder alone
// (every item starts with a blank, which the list's type-ahead would take
// for a search), Enter runs. Run with nothing selected says what to do and
// keeps the window open.
TEST_F(ReportFrameTest, FolderChoiceByKeyboard) {
  AddFolders({3, 7, 12});
  struct Case {
    std::vector<Qt::Key> keys;
    std::vector<int> folders;
  };
  // Trace of the third case: Down moves to row 1, Space selects folder 7, Space clears it again,
  // Down moves to row 2, and Space selects 12, giving {12}.
  const Case cases[] = {
      {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, {12}},
      {{Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, {3, 12}},
      {{Qt::Key_Down, Qt::Key_Space, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space}, {12}},
      {{Qt::Key_End, Qt::Key_Space, Qt::Key_Home, Qt::Key_Space}, {3, 12}},
  };
  for (const Case& c : cases) {
    // Clears the messages recorded by the previous case.
    ui_.Clear();
    std::vector<int> selected;
    ui_.OnModal([&](QDialog* form) {
      auto* f = static_cast<FolderChoiceDialog*>(form);
      f->show();
      f->list()->setFocus();
      for (Qt::Key key : c.keys) QTest::keyClick(f->list(), key);
      // The rows are read before Return so the selection shown in the list can be checked against
      // the folders returned.
      for (int i = 0; i < f->list()->count(); ++i) {
        if (f->list()->item(i)->isSelected()) selected.push_back(i);
      }
      QTest::keyClick(f->list(), Qt::Key_Return);
      return f->result();
    });
    store_->OpenFolders();
    EXPECT_EQ(SelectReportFolders(*store_), c.folders);
    store_->CloseAll();
    EXPECT_EQ(selected.size(), c.folders.size());
  }
  // Nothing selected: Run says so and the window stays.
  ui_.Clear();
  // The first Return, with nothing selected, records the message and leaves the window open. Space
  // then selects the current row 0 (folder 3), and the second Return closes the window.
  ui_.OnModal([&](QDialog* form) {
    auto* f = static_cast<FolderChoiceDialog*>(form);
    f->show();
    QTest::keyClick(f->list(), Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
    QTest::keyClick(f->list(), Qt::Key_Space);
    QTest::keyClick(f->list(), Qt::Key_Return);
    EXPECT_FALSE(f->isVisible());
    return f->result();
  });
  store_->OpenFolders();
  EXPECT_EQ(SelectReportFolders(*store_), std::vector<int>{3});
  store_->CloseAll();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{FolderChoiceDialog::kNoneSelected});
}

// The start is the latest date with the given month and day on or before the date. For example,
// 1999-07-14 with a start of 7/15 gives 1998-07-15, and 2000-02-29 with 2/28 gives 2000-02-28.
TEST(FiscalYearStartTest, LatestStartOnOrBeforeTheDate) {
  struct Case {
    QDate date;
    int month, day;
    QDate start;
  };
  for (const Case& c : {Case{{1999, 6, 30}, 7, 1, {1998, 7, 1}}, Case{{1999, 7, 1}, 7, 1, {1999, 7, 1}},
                        Case{{1999, 7, 14}, 7, 15, {1998, 7, 15}}, Case{{1999, 12, 31}, 1, 1, {1999, 1, 1}},
                        Case{{2000, 2, 29}, 2, 28, {2000, 2, 28}}}) {
    EXPECT_EQ(FiscalYearStart(c.date, c.month, c.day), c.start) << c.date.toString().toStdString();
  }
}

// The process runs with the real date and the system locale, so the in-process expectation is
// reset to the same settings. The tests expect exit status 0 with the viewer's bytes, 1 with the
// no-data message when the income chart is empty, and 2 for an unknown chart, an unknown format or
// a missing directory.
TEST_F(ReportFrameTest, KprdataReportWritesTheViewersExportBytes) {
  Clock::Reset();  // the command dates its pages today
  LocaleFormats::ResetForTesting();
  AddChart(false, {{10, QString::fromUtf8("Café"), true}, {20, "Rent", false}});
  const QString kprdata = QString::fromStdString(testing::BinaryDir()) + "/tools/kprdata";
  struct Case {
    QStringList args;
    int status;
    ExportLayout layout;
  };
  const QString dir = QString::fromStdString(dir_.path());
  for (const Case& c : {Case{{"--chart", "expense", "--format", "txt"}, 0, ExportLayout::kText},
                        Case{{"--chart", "expense", "--format", "tsv"}, 0, ExportLayout::kTabs},
                        Case{{"--chart", "income", "--format", "txt"}, 1, ExportLayout::kText},
                        Case{{"--chart", "both", "--format", "txt"}, 2, ExportLayout::kText},
                        Case{{"--chart", "income", "--format", "pdf"}, 2, ExportLayout::kText}}) {
    QProcess p;
    // The arguments are the command word, the data directory, the report name, and then the case's
    // options.
    p.start(kprdata, QStringList{"report", dir, "chart-of-accounts"} + c.args);
    ASSERT_TRUE(p.waitForFinished(60000)) << kprdata.toStdString() << ": " << p.errorString().toStdString();
    EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString();
    if (c.status == 0) {
      // The expected document is built after the process has run, using the same real date and
      // locale.
      EXPECT_EQ(p.readAllStandardOutput(), ExportBytes(*Chart(false), c.layout));
    }
    if (c.status == 1) {
      EXPECT_TRUE(p.readAllStandardError().contains("Report contains no data."));
    }
  }
  // Data directory that does not exist: exit status 2.
  QProcess p;
  p.start(kprdata, {"report", QString::fromStdString(Path("missing")), "chart-of-accounts", "--chart",
                    "income", "--format", "txt"});
  ASSERT_TRUE(p.waitForFinished(60000)) << kprdata.toStdString() << ": " << p.errorString().toStdString();
  EXPECT_EQ(p.exitCode(), 2);
}

}  // namespace
}  // namespace kpr
