#include "reports/summary_report.h"

#include <memory>

#include "text/amount_text.h"
#include "text/date_text.h"

namespace kpr {
namespace {

struct Totals {
  Money prior;
  Money period;
  void Add(const Totals& o) {
    prior += o.prior;
    period += o.period;
  }
  bool IsZero() const { return prior.IsZero() && period.IsZero(); }
};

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

// One chart's tables and fields, and the words that differ.
struct Chart {
  bool income;
  RecordTable records;
  RecordTable accounts;
  const char* sections[2];
};

// The account's records in the chosen folders, from the fiscal year's start
// (the tag orders them by account, then date; a record without a date sorts
// before every date and so counts nowhere).
Totals AccountTotals(DataStore& store, Chart& c, int account, const ReportScope& scope) {
  Totals t;
  const int account_field = c.income ? store.inc_f.IncAcc : store.exp_f.AccNo;
  Position p = c.records.Seek(PadNumber(account, 4) + DateToYmd(QDateTime(scope.fiscal_start, {})));
  for (; p != Position::kEndOfFile && c.records.Long(account_field) == account;
       p = c.records.Skip(1)) {
    const EntryFacts e = LoadEntry(store, c.income);
    if (!scope.Includes(e.folder)) continue;
    if (e.date < scope.from && e.date >= scope.fiscal_start) {
      t.prior += e.amount;
    } else if (e.date >= scope.from && e.date <= scope.through) {
      t.period += e.amount;
    }
  }
  store.ExitTest();
  return t;
}

void Scan(DataStore& store, bool income, const ReportScope& scope, ReportLayout& layout,
          const std::function<void(int)>& progress, Totals* grand) {
  Chart c{income,
          income ? store.incomes() : store.expenses(),
          income ? store.income_accounts() : store.expense_accounts(),
          {income ? "Taxable Income" : "Deductible Expenses",
           income ? "Non-Taxable Income" : "Non-Deductible Expenses"}};
  c.records.UseOrder(Order::kByAccount);
  c.accounts.UseOrder(Order::kByNumber);
  const AccountRecord& account = income ? store.IncomeAccount : store.ExpenseAccount;
  const long total = 2L * static_cast<long>(c.accounts.RecCount());
  long done = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool flag = pass == 0;
    Totals section;
    for (Position p = c.accounts.Top(); p != Position::kEndOfFile; p = c.accounts.Skip(1)) {
      income ? store.LoadIncomeAccount() : store.LoadExpenseAccount();
      if (account.AcDed == flag) {
        const Totals t = AccountTotals(store, c, account.AccNo, scope);
        if (!t.IsZero()) SummaryLine(layout, QString::number(account.AccNo), account.AcDesc, t);
        section.Add(t);
      }
      progress(ProgressPosition(++done, total));
    }
    store.ExitTest();
    if (layout.LastLine() >= 0) {
      layout.SetStyle("U");
      SummaryLine(layout, QString(), "Total " + layout.SectionHeading, section);
    }
    grand->Add(section);
    if (pass == 0) {
      layout.SectionHeading = c.sections[1];
      layout.ChangeSection();
    } else {
      layout.SectionHeading = QString();
    }
  }
}

}  // namespace

FolderReport SummaryReport(DataStore& store, bool income) {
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

void ExpenseSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, SummaryReport(env.store, false), from, through);
}

void IncomeSummaryReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, SummaryReport(env.store, true), from, through);
}

}  // namespace kpr
