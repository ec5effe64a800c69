// Export: the text and tab layouts of single lines, and whole files of a
// small chart of accounts compared byte for byte with golden files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "reports/chart_of_accounts_report.h"
#include "reports/report_export.h"
#include "text/clock.h"
#include "text/locale_formats.h"
#include "tests/reports/report_fixture.h"

namespace kpr {
namespace {

// Builds a document holding only one line, sets each cell code in order from cell 0, and exports
// just that line, so each case checks ExportLine with no headings or page breaks around it.
QString Line(int width, const QStringList& cells, ExportLayout layout) {
  ReportDocument doc(width, static_cast<int>(cells.size()) + 1, 60);
  doc.NewLine();
  for (int i = 0; i < cells.size(); ++i) doc.SetCell(i, 0, cells[i]);
  return ExportLine(doc, 0, layout);
}

// Each cell code is an alignment letter, a two-character column and the text. The cases check the
// expected text output: right alignment ends the text at its column, later text never overlaps
// earlier text, centring starts at column minus half the length, and cells with no text add
// nothing.
TEST(ExportLineTest, TextLayout) {
  struct Case {
    QStringList cells;
    QString out;
  };
  // The amount is 13 characters wide, so with R29 it starts at 29 - 13 = 16, and "Name" is
  // followed by 12 blanks.
  const QString amount = "     1,234.50";
  const Case cases[] = {
      {{"L00Name", "R29" + amount}, "Name" + QString(16 - 4, ' ') + amount},
      {{"L05ab", "L03cd"}, "     abcd"},          // meant left of the text before: follows it
      {{"L05ab", "L07cd"}, "     ab cd"},         // would touch the text before: one blank
      {{"L00Sale", "R1768,984,260.48"}, "Sale 68,984,260.48"},  // an amount filling its column
      {{"C20abcd"}, QString(18, ' ') + "abcd"},  // centred: 20 - 4/2
      {{"C20abc"}, QString(19, ' ') + "abc"},    // 20 - Trunc(3/2)
      {{"R05  7"}, "  " + QString("  7")},
      {{"L10 x "}, QString(10, ' ') + " x "},  // blanks kept
      {{"EJECT", "V05", "H0010"}, ""},
      {{"L 5x", "R07y"}, "     x y"},  // " 5" and "05" both column 5
  };
  // The cells joined by '|' go into the failure message to show which case failed.
  for (const Case& c : cases) EXPECT_EQ(Line(76, c.cells, ExportLayout::kText), c.out) << c.cells.join("|").toStdString();
}

// In the tab layout a cell with no text after earlier text still yields an empty field, which
// gives the four tabs in the first case. A leading cell with no text and a wholly empty cell add
// no field, and the amount keeps its leading blanks.
TEST(ExportLineTest, TabLayout) {
  struct Case {
    QStringList cells;
    QString out;
  };
  const QString amount = "       -12.00";
  const Case cases[] = {
      {{"L00TOTAL EXPENSES", "R30", "R45", "R60", "R75" + amount},
       "TOTAL EXPENSES\t\t\t\t" + amount},
      {{"R30", "L40name"}, "name"},  // prefix-only first cell adds nothing
      {{"L00a", "", "L10b"}, "a\tb"},  // empty cell skipped
      {{"EJECT"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(76, c.cells, ExportLayout::kTabs), c.out) << c.cells.join("|").toStdString();
}

class ChartExportTest : public ReportFixture {};

// Each chart goes out in both layouts. The accented name and the 30-character name show how
// non-ASCII and long names reach the bytes.
TEST_F(ChartExportTest, GoldenFiles) {
  struct Case {
    bool income;
    ExportLayout layout;
    const char* golden;
  };
  AddChart(false, {{10, "Advertising", true}, {20, QString::fromUtf8("Café Meetings"), false},
                   {30, QString(30, 'X'), true}});
  AddChart(true, {{1, "Design Fees", false}, {2, "Workshops", false}});
  for (const Case& c : {Case{false, ExportLayout::kText, "chart_expense.txt"},
                        Case{false, ExportLayout::kTabs, "chart_expense.asc"},
                        Case{true, ExportLayout::kText, "chart_income.txt"},
                        Case{true, ExportLayout::kTabs, "chart_income.asc"}}) {
    // Chart opens and closes the account table itself, so no table is left open between cases.
    const auto doc = Chart(c.income);
    const QByteArray bytes = ExportBytes(*doc, c.layout);
    ExpectGolden(c.golden, bytes);
    // The same bytes reach a file.
    const QString path = QString::fromStdString(Path(c.golden));
    // The file written by SaveExport must match the in-memory bytes exactly.
    ASSERT_TRUE(SaveExport(*doc, c.layout, path, ui_));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
  }
}

// The directories in the path do not exist, so saving fails. The test expects false and exactly
// one message naming the path.
TEST_F(ChartExportTest, UnwritableFileIsReported) {
  AddChart(true, {{1, "Design Fees", true}});
  const auto doc = Chart(true);
  const QString path = QString::fromStdString(Path("no/such/dir/out.txt"));
  EXPECT_FALSE(SaveExport(*doc, ExportLayout::kText, path, ui_));
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Unable to save to: " + path});
}

// The file name comes from the answer queued on ui_. The tab layout gets ".asc" added to "out",
// and the process's current directory is the same afterwards. An empty answer counts as cancelled
// and returns false.
TEST_F(ChartExportTest, ExportDialogKeepsTheCurrentDirectoryAndAddsTheExtension) {
  AddChart(true, {{1, "Design Fees", true}});
  const auto doc = Chart(true);
  const QString before = QDir::currentPath();
  ui_.AnswerFile(QString::fromStdString(Path("out")));
  EXPECT_TRUE(ExportReport(*doc, ExportLayout::kTabs, ui_));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("out.asc"))));
  EXPECT_EQ(QDir::currentPath(), before);
  ui_.AnswerFile("");  // cancelled
  EXPECT_FALSE(ExportReport(*doc, ExportLayout::kText, ui_));
}

}  // namespace
}  // namespace kpr
