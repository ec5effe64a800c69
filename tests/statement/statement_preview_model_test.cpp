// The preview grid's model: ticks toggled as a selection, accounts set only
// on lines of the chart chosen, what was set by hand kept through a
// rebuild, the counts, and cells naming accounts and folders.
#include "statement/statement_preview_model.h"

#include <QLocale>

#include "tests/statement/statement_window_fixture.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

PreviewLine Line(int n, qint64 cents, const char* payee, int account = 0, bool duplicate = false) {
  PreviewLine p;
  p.source.line = n;
  p.source.date = QDate(2026, 3, n);
  p.source.amount = Money::FromCents(cents);
  p.source.payee = payee;
  p.income = cents > 0;
  p.account = account;
  p.folder = 1;
  p.payee = payee;
  p.why = account != 0 ? "as last time" : "";
  if (duplicate) p.duplicate_of = "EXP5 record 1";
  p.ticked = !duplicate;
  return p;
}

StatementPreview Of(std::vector<PreviewLine> lines, int problems = 0) {
  StatementPreview preview;
  preview.file = "bank.csv";
  preview.lines.assign(lines.begin(), lines.end());
  for (int i = 0; i < problems; ++i) preview.problems.push_back({90 + i, 1, "not a date"});
  return preview;
}

ChoiceLists Lists() {
  ChoiceLists lists;
  lists.income_accounts = {{1, "Sales"}, {2, "Fees"}};
  lists.expense_accounts = {{1, "Office"}, {3, "Travel"}};
  lists.folders = {{1, "Shop"}, {2, "Rentals"}};
  return lists;
}

std::vector<bool> Ticks(const StatementPreviewModel& m) {
  std::vector<bool> out;
  for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.line(r).ticked);
  return out;
}

TEST(StatementPreviewModelTest, SpaceTicksTheSelectionUnlessAllOfItIsTicked) {
  const struct {
    const char* name;
    std::vector<int> rows;
    std::vector<bool> after;  // lines 0-2 start ticked, line 3 (a duplicate) not
  } cases[] = {
      {"all ticked: unticked", {0, 1}, {false, false, true, false}},
      {"one unticked among them: all ticked", {2, 3}, {true, true, true, true}},
      {"the unticked one alone", {3}, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatementPreviewModel model;
    model.SetPreview(Of({Line(1, -100, "A", 1), Line(2, -200, "B", 1), Line(3, 300, "C"),
                         Line(4, -400, "D", 1, true)}),
                     false);
    model.ToggleTicks(c.rows);
    EXPECT_EQ(Ticks(model), c.after);
  }
}

// A selection of both kinds: only the lines of the chart chosen change,
// and they say they were set by hand.
TEST(StatementPreviewModelTest, AnAccountGoesOnlyToLinesOfItsChart) {
  StatementPreviewModel model;
  model.SetPreview(Of({Line(1, -100, "Out"), Line(2, 500, "In"), Line(3, -300, "Out too")}), false);
  EXPECT_EQ(model.SetAccount({0, 1, 2}, /*income=*/false, 3), 2);
  EXPECT_EQ(model.line(0).account, 3);
  EXPECT_EQ(model.line(1).account, 0);
  EXPECT_EQ(model.line(2).account, 3);
  EXPECT_EQ(model.line(0).why, "set by hand");
  EXPECT_EQ(model.SetAccount({0, 1, 2}, /*income=*/true, 2), 1);
  EXPECT_EQ(model.line(1).account, 2);
  EXPECT_EQ(model.SetFolder({1}, 2), 1);
  EXPECT_EQ(model.line(1).folder, 2);
  EXPECT_EQ(model.line(0).folder, 1);
}

// The rules changed and the preview is made again: what the user set on
// a line stays on it, whatever the new preview says; what the user left
// alone takes the new preview's values; without keep_hand all is new.
TEST(StatementPreviewModelTest, WhatWasSetByHandSurvivesARebuild) {
  StatementPreviewModel model;
  model.SetPreview(Of({Line(1, -100, "A"), Line(2, -200, "B"), Line(3, -300, "C", 1, true),
                       Line(4, -400, "D")}),
                   false);
  model.SetAccount({0}, false, 3);
  model.SetTicked(1, false);
  model.SetTicked(2, true);  // a duplicate the user wants after all
  model.SetFolder({3}, 2);

  // The new preview: a rule now gives every line account 1.
  auto fresh = [] {
    std::vector<PreviewLine> lines = {Line(1, -100, "A", 1), Line(2, -200, "B", 1),
                                      Line(3, -300, "C", 1, true), Line(4, -400, "D", 1)};
    for (PreviewLine& p : lines) p.why = "rule R";
    return Of(lines);
  };
  model.SetPreview(fresh(), /*keep_hand=*/true);
  EXPECT_EQ(PreviewRows(model),
            (std::vector<std::string>{"[x] A: new, 3, 1", "[ ] B: new, 1, 1", "[x] C: duplicate, 1, 1",
                                      "[x] D: new, 1, 2"}));
  EXPECT_EQ(model.line(0).why, "set by hand");
  EXPECT_EQ(model.line(1).why, "rule R");

  // A line whose amount changed is another line: nothing carries over.
  std::vector<PreviewLine> changed = {Line(1, -101, "A", 1)};
  StatementPreviewModel other;
  other.SetPreview(Of({Line(1, -100, "A")}), false);
  other.SetAccount({0}, false, 3);
  other.SetPreview(Of(changed), true);
  EXPECT_EQ(other.line(0).account, 1);

  model.SetPreview(fresh(), /*keep_hand=*/false);
  EXPECT_EQ(PreviewRows(model),
            (std::vector<std::string>{"[x] A: new, 1, 1", "[x] B: new, 1, 1", "[ ] C: duplicate, 1, 1",
                                      "[x] D: new, 1, 1"}));
}

TEST(StatementPreviewModelTest, CountsEveryLineByStatus) {
  StatementPreviewModel model;
  model.SetPreview(Of({Line(1, -100, "A", 1), Line(2, 200, "B"), Line(3, -300, "C"),
                       Line(4, -400, "D", 1, true)},
                      /*problems=*/2),
                   false);
  model.SetTicked(2, false);
  const StatementPreviewModel::Counts c = model.counts();
  EXPECT_EQ(c.lines, 6);
  EXPECT_EQ(c.fresh, 1);
  EXPECT_EQ(c.duplicates, 1);
  EXPECT_EQ(c.need_account, 2);
  EXPECT_EQ(c.unreadable, 2);
  EXPECT_EQ(c.ticked, 2);
  EXPECT_EQ(c.ticked_need_account, 1);
}

TEST(StatementPreviewModelTest, CellsNameAccountsAndFoldersAndMarkWhatNeedsDoing) {
  LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
  const ChoiceLists lists = Lists();
  StatementPreviewModel model;
  model.set_lists(&lists);
  PreviewLine renamed = Line(2, 123456, "ACME PAYMENT 0042", 2);
  renamed.payee = "ACME";
  renamed.source.check = "1001";
  renamed.source.memo = "March";
  model.SetPreview(Of({Line(1, -450, "Cafe", 3), renamed, Line(3, -99, "Gone account", 7),
                       Line(4, -5, "Unknown")}),
                   false);
  auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
    return model.data(model.index(row, column), role);
  };
  using C = StatementPreviewModel;
  EXPECT_EQ(cell(0, C::kDate).toString(), "03/01/26");
  EXPECT_EQ(cell(0, C::kAmount).toString(), "-4.50");
  EXPECT_EQ(cell(0, C::kBecomes).toString(), "Expense");
  EXPECT_EQ(cell(0, C::kAccount).toString(), "3 - Travel");
  EXPECT_EQ(cell(0, C::kFolder).toString(), "1 - Shop");
  EXPECT_EQ(cell(0, C::kTick, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(cell(1, C::kAmount).toString(), "1,234.56");
  EXPECT_EQ(cell(1, C::kBecomes).toString(), "Income");
  EXPECT_EQ(cell(1, C::kAccount).toString(), "2 - Fees");
  EXPECT_EQ(cell(1, C::kPayee).toString(), "ACME");
  EXPECT_EQ(cell(1, C::kPayee, Qt::ToolTipRole).toString(), "The statement says: ACME PAYMENT 0042");
  EXPECT_EQ(cell(1, C::kCheck).toString(), "1001");
  EXPECT_EQ(cell(1, C::kMemo).toString(), "March");
  EXPECT_EQ(cell(1, C::kReason).toString(), "as last time");
  EXPECT_EQ(cell(2, C::kAccount).toString(), "7");  // no longer in the chart
  EXPECT_EQ(cell(3, C::kAccount).toString(), "");
  EXPECT_EQ(cell(3, C::kStatus).toString(), "needs account");
  EXPECT_TRUE(cell(3, C::kStatus, Qt::BackgroundRole).isValid());
  EXPECT_FALSE(cell(0, C::kStatus, Qt::BackgroundRole).isValid());
  // The tick box is the only cell the user changes in place.
  EXPECT_TRUE(model.flags(model.index(0, C::kTick)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.flags(model.index(0, C::kAccount)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.setData(model.index(0, C::kTick), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(model.line(0).ticked);
  EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);  // the file's line
  LocaleFormats::ResetForTesting();
}

}  // namespace
}  // namespace kpr::testing
