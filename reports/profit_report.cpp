/*
 * Builds the profit report's frame: its column formats and headings, a scan that sums income and
 * expense records per week or month, and a close that appends the totals. The scan cuts the range
 * into period ends, then feeds the income table and then the expense table through AddRecords,
 * which puts each record in the first period ending on or after its date. Its account's chart flag
 * decides whether it counts as taxable or deductible. Each period becomes one line and is added to
 * a total shared with the close, and a given ProfitPeriods receives the same labels and sums as
 * the lines.
 */
#include "reports/profit_report.h"

#include <algorithm>
#include <map>
#include <memory>

#include "reports/entry_scan.h"
#include "text/date_text.h"

namespace kpr {
namespace {

void ProfitLine(ReportLayout& layout, const QString& label, const ProfitSums& s) {
  // The page break is checked for one more line before NewLine opens it.
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, layout.Cell(0, label));
  layout.Set(1, layout.Cell(1, ReportAmountText(s.taxable)));
  layout.Set(2, layout.Cell(2, ReportAmountText(s.deductible)));
  // Taxable profit is taxable minus deductible: 1000.00 and 400.00 give 600.00, and with 50.00
  // non-taxable and 30.00 non-deductible the net is 620.00.
  layout.Set(3, layout.Cell(3, ReportAmountText(s.TaxableProfit())));
  layout.Set(4, layout.Cell(4, ReportAmountText(s.nontaxable)));
  layout.Set(5, layout.Cell(5, ReportAmountText(s.nondeductible)));
  layout.Set(6, layout.Cell(6, ReportAmountText(s.NetProfit())));
}

// Whether the account exists in its chart with its flag set; a record of an
// account the chart lacks counts as non-taxable / non-deductible. The charts
// do not change while a report runs, so each account is looked up once.
class AccountFlags {
 public:
  AccountFlags(DataStore& store, bool income) : store_(store), income_(income) {}
  // The first call for a number seeks it in the chart ordered by number and loads the record.
  // Later calls answer from known_.
  bool Flagged(int number) {
    const auto it = known_.find(number);
    if (it != known_.end()) return it->second;
    RecordTable chart = income_ ? store_.income_accounts() : store_.expense_accounts();
    chart.UseOrder(Order::kByNumber);
    bool flagged = false;
    const Moved found = chart.SeekNumber(number);
    store_.ExitOnFailure(found.status);
    if (found.Found()) {
      const AccountRecord a = income_ ? store_.LoadIncomeAccount() : store_.LoadExpenseAccount();
      // The loaded record must carry the sought number as well as the flag.
      flagged = a.AccNo == number && a.AcDed;
    }
    // A miss is cached as false too, so an absent account is sought only once.
    return known_[number] = flagged;
  }

 private:
  DataStore& store_;
  bool income_;
  std::map<int, bool> known_;
};

// The periods of a range: each ends after a week, or at its month's end,
// and the last at the range's end.
std::vector<QDate> PeriodEnds(const ReportScope& scope, bool weekly) {
  std::vector<QDate> ends;
  // An empty vector results when the range starts after it ends.
  for (QDate start = scope.from; start <= scope.through;) {
    // Monthly from Jan 15 through Mar 10 gives Jan 31, the end of February and Mar 10. Weekly from
    // Jan 3 gives Jan 9, Jan 16, and so on.
    QDate end = weekly ? start.addDays(6) : QDate(start.year(), start.month(), start.daysInMonth());
    if (end > scope.through) end = scope.through;
    ends.push_back(end);
    start = end.addDays(1);
  }
  return ends;
}

// Adds one table's records of the range to their periods' sums.
void AddRecords(DataStore& store, bool income, const ReportScope& scope,
                const std::vector<int>& ends, AccountFlags& flags, std::vector<ProfitSums>* sums,
                const std::function<void(int)>& progress) {
  const int from = DateNumber(scope.from), through = DateNumber(scope.through);
  ForEachEntry(
      store, income,
      [&](const EntryRow& e, const ScannedRecord&) {
        if (e.date < from || e.date > through || !scope.Includes(e.folder)) return;
        // lower_bound picks the first end on or after the date. With ends Jan 31 and Feb 29, Feb 3
        // goes to index 1. The last end is the range's end, so any record passing the filter above
        // finds a period.
        ProfitSums& s = (*sums)[std::lower_bound(ends.begin(), ends.end(), e.date) - ends.begin()];
        const bool flagged = flags.Flagged(e.account);
        if (income) {
          (flagged ? s.taxable : s.nontaxable) += e.amount;
        } else {
          (flagged ? s.deductible : s.nondeductible) += e.amount;
        }
      },
      progress);
}

}  // namespace

void ProfitSums::Add(const ProfitSums& o) {
  taxable += o.taxable, nontaxable += o.nontaxable;
  deductible += o.deductible, nondeductible += o.nondeductible;
}

QDate ProfitStart(const QDate& from, bool weekly) {
  return weekly ? from : QDate(from.year(), from.month(), 1);
}

FolderReport Profit(DataStore& store, bool weekly, std::shared_ptr<ProfitPeriods> periods) {
  auto total = std::make_shared<ProfitSums>();
  FolderReport r;
  r.title = "Profit Report";
  r.width = 99;
  r.cells = 8;
  // Seven formats serve the seven content cells. The eighth cell counted in cells is the style
  // cell.
  r.formats = {"L00", "R29", "R43", "R57", "R71", "R85", "R99"};
  r.headings = {{weekly ? "L00Week" : "L00Month", "R29Taxable", "R43Deductible", "R57Taxable",
                 "R71Nontaxable", "R85Nondeductible", "R99Net", ""},
                {"L00Ending", "R29Income", "R43Expenses", "R57Profit", "R71Income", "R85Expenses",
                 "R99Profit", "U"}};
  // total and periods are shared pointers, so the close prints the total this scan gathered.
  r.scan = [&store, weekly, total, periods](const ReportScope& scope, ReportLayout& layout,
                                             const std::function<void(int)>& progress) {
    *total = ProfitSums();
    if (periods) *periods = ProfitPeriods{weekly, layout.ReportTitles, {}, {}};
    // There are two caches because income and expense accounts are looked up in different charts
    // by the same kind of number.
    AccountFlags taxable(store, true), deductible(store, false);
    const std::vector<QDate> ends = PeriodEnds(scope, weekly);
    std::vector<int> end_numbers;
    for (const QDate& end : ends) end_numbers.push_back(DateNumber(end));
    std::vector<ProfitSums> sums(ends.size());
    // Income reports progress 0–50 and expenses 50–100.
    AddRecords(store, true, scope, end_numbers, taxable, &sums,
               [&](int p) { progress(p / 2); });
    AddRecords(store, false, scope, end_numbers, deductible, &sums,
               [&](int p) { progress(50 + p / 2); });
    // Every period gets a line, even one with all sums zero.
    for (size_t i = 0; i < ends.size(); ++i) {
      const QString label = FormatDate(ends[i], layout.RowDateFormat);
      ProfitLine(layout, label, sums[i]);
      total->Add(sums[i]);
      if (periods) periods->periods.push_back({ends[i], label, sums[i]});
    }
    if (periods) periods->total = *total;
  };
  // The "U" style is set before ProfitLine opens the totals line.
  r.close = [total](const ReportScope&, ReportLayout& layout) {
    layout.SetStyle("U");
    ProfitLine(layout, "Totals", *total);
  };
  return r;
}

}  // namespace kpr
