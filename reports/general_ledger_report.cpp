/*
 * Builds the general ledger's own part of the report frame. GeneralLedger returns a FolderReport
 * whose scan and close lambdas share one Ledger through a shared_ptr, so close prints the totals
 * the last scan left. The scan reads each side's records of the chosen folders, up to the range's
 * end, in date order. It folds those before the range into the prior and fiscal-year opening
 * totals, then merges both sides by date with a running balance.
 */
#include "reports/general_ledger_report.h"

#include <memory>

#include "reports/entry_scan.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// Running sums of one scan, shared by scan and close.
struct Ledger {
  Money prior_income, prior_expenses, fiscal_income, fiscal_expenses;
  Money balance, credit_total, debit_total;
};

void LedgerLine(ReportLayout& layout, const QString& date, const QString& description,
                Money balance, Money debit, Money credit) {
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, QStringLiteral("L00") + date);
  layout.Set(1, QStringLiteral("L10") + description);
  // Credit and debit cells stay blank when zero; the balance always prints.
  if (!credit.IsZero()) layout.Set(2, QStringLiteral("R50") + layout.AmountText(credit));
  if (!debit.IsZero()) layout.Set(3, QStringLiteral("R61") + layout.AmountText(debit));
  layout.Set(4, QStringLiteral("R73") + layout.AmountText(balance));
}

}  // namespace

FolderReport GeneralLedger(DataStore& store) {
  auto ledger = std::make_shared<Ledger>();
  FolderReport r;
  r.title = "General Ledger";
  r.width = 73;
  r.cells = 6;
  r.formats = {"L00", "L10", "R50", "R61", "R73"};
  r.headings = {{"L00Date", "L10Description", "R50Credit", "R61Debit", "R73Balance", "U"}};
  r.scan = [&store, ledger](const ReportScope& scope, ReportLayout& layout,
                             const std::function<void(int)>& progress) {
    // Resetting the shared Ledger makes each scan of this FolderReport start from zero rather than
    // from an earlier run's totals.
    Ledger& l = *ledger = Ledger();
    const int fiscal = DateNumber(scope.fiscal_start), from = DateNumber(scope.from),
              through = DateNumber(scope.through);
    // Each side's dated records of the chosen folders up to the range's
    // end, in date order; those before the range only make the opening
    // totals.
    auto keep = [&](const EntryRow& e) {
      return e.date != 0 && e.date <= through && scope.Includes(e.folder);
    };
    // Progress is split in thirds: reading income gives 0..33, expenses 33..66 and the merge
    // 66..100. For example, income reading at 60 reports 20.
    const OrderedEntries inc(store, true, Order::kByDate, keep, [&](int p) { progress(p / 3); },
                             /*with_memo=*/false);
    const OrderedEntries exp(store, false, Order::kByDate, keep,
                             [&](int p) { progress(33 + p / 3); }, /*with_memo=*/false);
    size_t i = 0, x = 0;
    // i and x stop at each side's first record dated within the range. Earlier records count
    // toward the fiscal totals when dated on or after fiscal_start, otherwise toward the prior
    // ones.
    for (; i < inc.size() && inc[i].row.date < from; ++i) {
      (inc[i].row.date >= fiscal ? l.fiscal_income : l.prior_income) += inc[i].row.amount;
    }
    for (; x < exp.size() && exp[x].row.date < from; ++x) {
      (exp[x].row.date >= fiscal ? l.fiscal_expenses : l.prior_expenses) += exp[x].row.amount;
    }
    // For example, income of 500.00 and expenses of 200.00 before the fiscal year give a first
    // balance of 300.00.
    l.balance = l.prior_income - l.prior_expenses;
    LedgerLine(layout, QString(), "Prior Year Totals", l.balance, l.prior_expenses, l.prior_income);
    l.balance += l.fiscal_income - l.fiscal_expenses;
    LedgerLine(layout, QString(), "Fiscal YTD Totals", l.balance, l.fiscal_expenses, l.fiscal_income);
    layout.SetStyle("U");
    l.credit_total = l.fiscal_income + l.prior_income;
    l.debit_total = l.fiscal_expenses + l.prior_expenses;
    // The range, merged by date: income first on a date.
    const long total = static_cast<long>(inc.size() + exp.size());
    int shown = -1;
    // Lines come in date order: one date's text serves all of its lines.
    int when_date = 0;
    QString when;
    while (i < inc.size() || x < exp.size()) {
      // Income is taken when the expenses are used up or when its date is not later, so on equal
      // dates income comes first.
      const bool income = x == exp.size() || (i < inc.size() && inc[i].row.date <= exp[x].row.date);
      const OrderedEntries& side = income ? inc : exp;
      const OrderedEntries::Entry& e = income ? inc[i++] : exp[x++];
      if (e.row.date != when_date) {
        when_date = e.row.date;
        when = FormatDate(DateOfNumber(when_date), layout.RowDateFormat);
      }
      if (income) {
        l.balance += e.row.amount;
        l.credit_total += e.row.amount;
        LedgerLine(layout, when, side.Text(e), l.balance, Money(), e.row.amount);
      } else {
        l.balance -= e.row.amount;
        l.debit_total += e.row.amount;
        LedgerLine(layout, when, side.Text(e), l.balance, e.row.amount, Money());
      }
      const int position = 66 + ProgressPosition(static_cast<long>(i + x), total) * 34 / 100;
      // progress is called only when the scaled position changes.
      if (position != shown) progress(shown = position);
    }
  };
  // close relies on the scan having run first: it prints the final balance and every credit and
  // debit up to the range's end.
  r.close = [ledger](const ReportScope&, ReportLayout& layout) {
    layout.SetStyle("U");
    LedgerLine(layout, QString(), "Fiscal YTD Totals", ledger->balance, ledger->debit_total,
               ledger->credit_total);
  };
  return r;
}

}  // namespace kpr
