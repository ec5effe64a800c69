// The preview step at the size of a busy account's year: a hundred
// thousand lines show, select, tick and count without a pause, the grid
// asking only for the rows it shows.
#include "statement/statement_preview_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>

#include "statement/statement_preview_model.h"
#include "tests/statement/statement_window_fixture.h"

namespace kpr::testing {
namespace {

class StatementPreviewPageTest : public StatementWindowFixture {};

TEST_F(StatementPreviewPageTest, AHundredThousandLinesStayQuick) {
  Statement statement;
  statement.file = "/somewhere/big.csv";
  for (int i = 0; i < 100000; ++i) {
    StatementLine line;
    line.line = i + 2;
    line.date = QDate(2026, 1, 1).addDays(i % 365);
    line.amount = Money::FromCents(i % 3 == 0 ? 1000 + i : -(500 + i));
    line.payee = QString("Payee %1").arg(i % 500);
    statement.lines.push_back(std::move(line));
  }
  const ChoiceLists lists = Lists();
  StatementPreviewPage page(*store_, lists);
  page.resize(1100, 600);
  ASSERT_TRUE(page.Build(std::move(statement), 1).ok());
  QElapsedTimer timer;
  timer.start();
  page.show();
  QApplication::processEvents();
  page.grid()->selectAll();
  const std::vector<int> rows = page.ChosenRows();
  ASSERT_EQ(rows.size(), 100000u);
  page.model()->ToggleTicks(rows);  // every line ticked: all unticked
  QApplication::processEvents();
  EXPECT_EQ(page.model()->counts().ticked, 0);
  EXPECT_EQ(page.counts_label()->text(),
            "100000 lines: 0 new, 0 duplicates, 100000 need an account, 0 could not be read. "
            "0 are ticked to be imported.");
  // A view that measured or built every row would take seconds here.
  EXPECT_LT(timer.elapsed(), 3000) << "showing, selecting and ticking 100,000 lines";
}

}  // namespace
}  // namespace kpr::testing
