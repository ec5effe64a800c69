/*
 * Builds the expense or income summary as a FolderReport. The scan callback totals every account's
 * entries in one pass over the records, then lists the chart's accounts in number order in two
 * sections split by AcDed. The close callback adds the grand total. Both callbacks share one
 * Totals; scan resets it, so each build needs scan to run before close.
 */
#include "reports/summary_report.h"

#include <memory>
#include <unordered_map>

#include "reports/entry_scan.h"

#include "text/amount_text.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// prior runs from the fiscal start to the day before the range; period covers the range itself.
struct Totals {
  Money prior;
  Money period;
  void Add(const Totals& o) {
    prior += o.prior;
    period += o.period;
  }
  bool IsZero() const { return prior.IsZero() && period.IsZero(); }
};

// A page break is checked for one more line before the row is added; the last column is prior plus
// period.
void SummaryLine(ReportLayout& layout, const QString& account, const QString& name,
                 const Totals& t) {
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, layout.Cell(0, account));
  layout.Set(1, layout.Cell(1, name));
  layout.Set(2, layout.Cell(2, ReportAmountText(t.period)));
  layout.Set(3, layout.Cell(3, ReportAmountText(t.prior)));
  layout.Set(4, layout.Cell(4, ReportAmountText(t.prior + t.period)));
}

// Every account's totals in the chosen folders from the fiscal year's
// start through the range's end, in one pass over the records (a record
// without a date counts nowhere).
std::unordered_map<int, Totals> AccountTotals(DataStore& store, bool income,
                                             const ReportScope& scope,
                                             const std::function<void(int)>& progress) {
  std::unordered_map<int, Totals> totals;
  const int fiscal = DateNumber(scope.fiscal_start), from = DateNumber(scope.from),
            through = DateNumber(scope.through);
  ForEachEntry(
      store, income,
      [&](const EntryRow& e, const ScannedRecord&) {
        // With a fiscal start of January 1 and a range of April 1 to June 30, a February entry
        // goes to prior, a May entry to period, and a July entry nowhere.
        if (e.date < fiscal || e.date > through || !scope.Includes(e.folder)) return;
        Totals& t = totals[e.account];
        (e.date < from ? t.prior : t.period) += e.amount;
      },
      progress);
  return totals;
}

void Scan(DataStore& store, bool income, const ReportScope& scope, ReportLayout& layout,
          const std::function<void(int)>& progress, Totals* grand) {
  // The pass over the records is most of the work: it takes the progress
  // to 90, the accounts the rest.
  const std::unordered_map<int, Totals> totals =
      AccountTotals(store, income, scope, [&](int p) { progress(p * 9 / 10); });
  RecordTable accounts = income ? store.income_accounts() : store.expense_accounts();
  accounts.UseOrder(Order::kByNumber);
  const char* next_section = income ? "Non-Taxable Income" : "Non-Deductible Expenses";
  // Each of the two passes visits every account, so the progress total is twice the chart's record
  // count.
  const long total = 2L * static_cast<long>(accounts.RecCount());
  long done = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 lists accounts whose AcDed is set, under the first section heading; pass 1 lists the
    // rest.
    const bool flag = pass == 0;
    Totals section;
    store.ExitOnFailure(accounts.ForEach([&] {
      const AccountRecord account =
          income ? store.LoadIncomeAccount() : store.LoadExpenseAccount();
      if (account.AcDed == flag) {
        const auto it = totals.find(account.AccNo);
        const Totals t = it == totals.end() ? Totals() : it->second;
        // Accounts with nothing in either column get no line; adding their zero totals to the
        // section changes nothing.
        if (!t.IsZero()) SummaryLine(layout, QString::number(account.AccNo), account.AcDesc, t);
        section.Add(t);
      }
      progress(90 + ProgressPosition(++done, total) / 10);
      return true;
    }));
    // No section total is written while the layout is still empty.
    if (layout.LastLine() >= 0) {
      layout.SetStyle("U");
      SummaryLine(layout, QString(), "Total " + layout.SectionHeading, section);
    }
    grand->Add(section);
    if (pass == 0) {
      layout.SectionHeading = next_section;
      layout.ChangeSection();
    } else {
      layout.SectionHeading = QString();
    }
  }
}

}  // namespace

FolderReport SummaryReport(DataStore& store, bool income) {
  // Shared because both callbacks outlive this function and must see the same totals.
  auto grand = std::make_shared<Totals>();
  FolderReport r;
  r.title = income ? "Income Summary Report" : "Expense Summary Report";
  r.width = 76;
  r.cells = 6;
  r.formats = {"R05", "L07", "R50", "R63", "R76"};
  r.headings = {{"", "", "R50Period", "R63Prior", "R76Year", ""},
                {"R05Acnt.", "L07Account Name", "R50Totals", "R63Totals", "R76To Date", "U"}};
  r.section_heading = income ? "Taxable Income" : "Deductible Expenses";
  r.scan = [&store, income, grand](const ReportScope& scope, ReportLayout& layout,
                                    const std::function<void(int)>& progress) {
    *grand = Totals();
    Scan(store, income, scope, layout, progress, grand.get());
  };
  r.close = [grand](const ReportScope&, ReportLayout& layout) {
    layout.SetStyle("U");
    layout.NewLine();
    SummaryLine(layout, QString(), "GRAND TOTAL", *grand);
  };
  return r;
}

}  // namespace kpr
