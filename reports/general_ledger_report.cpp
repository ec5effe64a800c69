#include "reports/general_ledger_report.h"

#include <memory>

#include "text/date_text.h"

namespace kpr {
namespace {

struct Ledger {
  Money prior_income, prior_expenses, fiscal_income, fiscal_expenses;
  Money balance, credit_total, debit_total;
};

void LedgerLine(ReportLayout& layout, const QString& date, const QString& description,
                Money balance, Money debit, Money credit) {
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, "L00" + date);
  layout.Set(1, "L10" + description);
  if (!credit.IsZero()) layout.Set(2, "R50" + ReportAmountText(credit));
  if (!debit.IsZero()) layout.Set(3, "R61" + ReportAmountText(debit));
  layout.Set(4, "R73" + ReportAmountText(balance));
}

// One side of the ledger: a records table on its date tag and where it
// stands.
struct Side {
  bool income;
  RecordTable table;
  int date_field;
  int folder_field;
  Position at = Position::kEndOfFile;
};

QString DateText(Side& s) { return s.table.Text(s.date_field); }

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
    Ledger& l = *ledger = Ledger();
    Side inc{true, store.incomes(), store.inc_f.IncDate, store.inc_f.FolNo};
    Side exp{false, store.expenses(), store.exp_f.ExpDate, store.exp_f.FolNo};
    const long total = static_cast<long>(inc.table.RecCount()) + exp.table.RecCount();
    long done = 0;
    const QString from_text = DateToYmd(QDateTime(scope.from, {}));
    auto step = [&](Side& s) {
      s.at = s.table.Skip(1);
      progress(ProgressPosition(++done, total));
    };
    // The date of the record a side stands on, or past the range at its end
    // (a record without a date is passed over: it belongs to no period).
    auto next_date = [&](Side& s) {
      return s.at == Position::kEndOfFile ? scope.through.addDays(1)
                                          : YmdToDate(DateText(s)).date();
    };
    for (Side* s : {&inc, &exp}) {
      s->table.UseOrder(Order::kByDate);
      Money& prior = s->income ? l.prior_income : l.prior_expenses;
      Money& fiscal = s->income ? l.fiscal_income : l.fiscal_expenses;
      // Before the range: the opening totals.
      for (s->at = s->table.Top(); s->at != Position::kEndOfFile && DateText(*s) < from_text;
           step(*s)) {
        if (DateText(*s).trimmed().isEmpty()) continue;
        const EntryFacts e = LoadEntry(store, s->income);
        if (!scope.Includes(e.folder)) continue;
        (e.date >= scope.fiscal_start ? fiscal : prior) += e.amount;
      }
      // The first record in range of a chosen folder.
      while (s->at != Position::kEndOfFile &&
             !scope.Includes(static_cast<int>(s->table.Long(s->folder_field)))) {
        step(*s);
      }
      store.ExitTest();
    }
    l.balance = l.prior_income - l.prior_expenses;
    LedgerLine(layout, QString(), "Prior Year Totals", l.balance, l.prior_expenses, l.prior_income);
    l.balance += l.fiscal_income - l.fiscal_expenses;
    LedgerLine(layout, QString(), "Fiscal YTD Totals", l.balance, l.fiscal_expenses, l.fiscal_income);
    layout.SetStyle("U");
    l.credit_total = l.fiscal_income + l.prior_income;
    l.debit_total = l.fiscal_expenses + l.prior_expenses;
    // The range, merged by date: income first on a date.
    while (next_date(exp) <= scope.through || next_date(inc) <= scope.through) {
      Side& s = next_date(inc) <= next_date(exp) ? inc : exp;
      const EntryFacts e = LoadEntry(store, s.income);
      if (scope.Includes(e.folder)) {
        const QString when = FormatDate(e.date, layout.RowDateFormat);
        if (s.income) {
          l.balance += e.amount;
          l.credit_total += e.amount;
          LedgerLine(layout, when, e.text, l.balance, Money(), e.amount);
        } else {
          l.balance -= e.amount;
          l.debit_total += e.amount;
          LedgerLine(layout, when, e.text, l.balance, e.amount, Money());
        }
      }
      step(s);
    }
    store.ExitTest();
  };
  r.close = [ledger](const ReportScope&, ReportLayout& layout) {
    layout.SetStyle("U");
    LedgerLine(layout, QString(), "Fiscal YTD Totals", ledger->balance, ledger->debit_total,
               ledger->credit_total);
  };
  return r;
}

void GeneralLedgerReport(const ReportEnvironment& env, const QDate& from, const QDate& through) {
  RunFolderReport(env, GeneralLedger(env.store), from, through);
}

}  // namespace kpr
