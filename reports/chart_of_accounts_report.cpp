/*
 * Builds the chart of accounts by walking the chosen account table twice. The first pass prints
 * the accounts whose AcDed is true and the second prints the rest. Between the passes the section
 * heading switches and, when lines exist, an underline and a section change are set. Progress
 * counts the records of both passes together.
 */
#include "reports/chart_of_accounts_report.h"

namespace kpr {
namespace {

void AccountLine(ReportLayout& layout, const QString& number, const QString& name) {
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, layout.Cell(0, number));
  layout.Set(1, layout.Cell(1, name));
}

}  // namespace

void BuildChartOfAccounts(DataStore& store, bool income_chart, int lines_per_page,
                          ReportLayout& layout) {
  RecordTable t = income_chart ? store.income_accounts() : store.expense_accounts();
  const char* sections[2] = {income_chart ? "Taxable Accounts" : "Deductible Accounts",
                             income_chart ? "Non-Taxable Accounts" : "Non-Deductible Accounts"};
  layout.StartReport(40, 3, lines_per_page);
  layout.ReportTitles = {income_chart ? "Income Accounts" : "Expense Accounts"};
  layout.SectionHeading = sections[0];
  layout.ColumnFormats = {"R05", "L10"};
  layout.ColumnHeadings = {{"R05Acnt.", "L10Account Name", "U"}};
  // The table is walked twice, so progress divides by twice the count: with 30 accounts, 30 of 60
  // is 50% when the first section ends.
  const long total = 2L * static_cast<long>(t.RecCount());
  UiServices& ui = store.ui();
  ui.ShowProgress(true, kBuildingReport);
  long count = 0;
  // true first: the taxable or deductible section comes before the other.
  for (bool flag : {true, false}) {
    store.ExitOnFailure(t.ForEach([&] {
      const AccountRecord account =
          income_chart ? store.LoadIncomeAccount() : store.LoadExpenseAccount();
      if (account.AcDed == flag) AccountLine(layout, QString::number(account.AccNo), account.AcDesc);
      // Every record is counted whether or not it matched the pass's flag, so the progress reaches
      // 100 at the end of the second pass.
      ++count;
      if (total > 0) ui.SetProgress(static_cast<int>(count * 100 / total));
      return true;
    }));
    if (flag) {
      layout.SectionHeading = sections[1];
      // The underline and section change are set only when the first section printed a line; with
      // no flagged accounts the report starts directly with the second heading.
      if (layout.LastLine() >= 0) {
        layout.SetStyle("U");
        layout.ChangeSection();
      }
    } else {
      // The heading is cleared so a page break during the closing lines repeats no section
      // heading.
      layout.SectionHeading = QString();
    }
  }
  ui.ShowProgress(false, QString());
  // The closing underline line is added only when the report has lines at all.
  if (layout.LastLine() >= 0) {
    layout.SetStyle("U");
    layout.NewLine();
  }
}

}  // namespace kpr
