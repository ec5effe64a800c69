// The document keeps finished lines packed: every cell must read back as it
// was set, whatever its characters, and the cell codes must still parse.
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "reports/report_document.h"

namespace kpr {
namespace {

TEST(ReportDocumentTest, FinishedLinesReadBackAsSet) {
  const std::vector<QStringList> lines = {
      {"L00Page 1", "R7612/12/26", "", "B"},
      {"", "", "", ""},
      {"L10" + QString::fromUtf8("Crème brûlée ÄÖÜ €"), "R50     1,234.50", "", "U"},
      {"L00" + QString(30, QChar(0x00E9)), "", "R76-9.99", ""},
      {"EJECT", "", "", ""},
      {"L00" + QString::fromUtf8("日本語 😀"), "V05", "H0010", "B"},
  };
  ReportDocument doc(76, 4, 60);
  EXPECT_TRUE(doc.Empty());
  for (const QStringList& cells : lines) {
    doc.NewLine();
    for (int c = 0; c < 3; ++c) doc.SetCell(c, doc.LastLine(), cells[c]);
    doc.SetStyle(doc.LastLine(), cells[3]);
  }
  ASSERT_EQ(doc.LastLine(), static_cast<int>(lines.size()) - 1);
  for (int line = 0; line <= doc.LastLine(); ++line) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(doc.Cell(c, line), lines[line][c]) << line << " " << c;
    EXPECT_EQ(doc.Style(line), lines[line][3]);
  }
  EXPECT_TRUE(doc.Bold(0));
  EXPECT_TRUE(doc.Underlined(2));
  EXPECT_TRUE(doc.Eject(4));
  EXPECT_FALSE(doc.Eject(5));
  // The last line reads the same once another line follows it.
  doc.NewLine();
  EXPECT_EQ(doc.Cell(0, 5), lines[5][0]);
  EXPECT_EQ(doc.Cell(0, 6), "");
}

TEST(ReportDocumentTest, ManyLines) {
  ReportDocument doc(20, 2, 60);
  for (int i = 0; i < 100000; ++i) {
    doc.NewLine();
    doc.SetCell(0, i, "R10" + QString::number(i));
  }
  EXPECT_EQ(doc.Cell(0, 0), "R100");
  EXPECT_EQ(doc.Cell(0, 54321), "R1054321");
  EXPECT_EQ(doc.Cell(0, 99999), "R1099999");
  EXPECT_EQ(doc.Style(777), "");
}

}  // namespace
}  // namespace kpr
