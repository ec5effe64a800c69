#include "reports/detail_report.h"

#include <memory>

#include "text/date_text.h"

namespace kpr {
namespace {

void ExpenseLine(ReportLayout& layout, const QString& date, const QString& check,
                 const QString& account, const QString& memo, const QString& amount,
                 const QString& pay_to) {
  // Room for two lines is asked for, memo or not.
  layout.CheckPageBreak(layout.LinesOnPage + 2, true);
  layout.NewLine();
  layout.Set(0, layout.Cell(0, date));
  layout.Set(1, layout.Cell(1, check));
  layout.Set(2, layout.Cell(2, account));
  layout.Set(3, layout.Cell(3, pay_to.trimmed()));
  layout.Set(4, layout.Cell(4, amount));
  if (!memo.trimmed().isEmpty()) {
    layout.NewLine();
    layout.Set(3, "L26" + memo.trimmed());
  }
}

void IncomeLine(ReportLayout& layout, const QString& date, const QString& account,
                const QString& description, const QString& amount) {
  layout.CheckPageBreak(layout.LinesOnPage + 1, true);
  layout.NewLine();
  layout.Set(0, layout.Cell(0, date));
  layout.Set(1, layout.Cell(1, account));
  layout.Set(2, layout.Cell(2, description));
  layout.Set(3, layout.Cell(3, amount));
}

// The records of the range in date order: from the first dated on or after
// `from` while the stored date text is not past `through` (a record without
// a date sorts before every date and is never reached).
void Scan(DataStore& store, bool income, const std::optional<DetailAccount>& account,
          const ReportScope& scope, ReportLayout& layout, const std::function<void(int)>& progress,
          Money* total) {
  RecordTable t = income ? store.incomes() : store.expenses();
  t.UseOrder(Order::kByDate);
  const int date_field = income ? store.inc_f.IncDate : store.exp_f.ExpDate;
  const QString last = DateToYmd(QDateTime(scope.through, {}));
  auto in_range = [&](Position p) { return p != Position::kEndOfFile && t.Text(date_field) <= last; };
  // The records to go through, for the progress.
  long count = 0;
  Position p = t.Seek(DateToYmd(QDateTime(scope.from, {})));
  const uint32_t first = t.RecNo();
  for (; in_range(p); p = t.Skip(1)) ++count;
  store.ExitTest();
  if (count == 0) return;
  p = t.Seek(DateToYmd(QDateTime(scope.from, {})));
  if (t.RecNo() != first) p = t.Go(first);
  long done = 0;
  for (; in_range(p); p = t.Skip(1)) {
    if (income) {
      store.LoadIncome();
      const IncomeRecord& r = store.Income;
      if (scope.Includes(r.FolNo) && (!account || r.IncAcc == account->number)) {
        IncomeLine(layout, FormatDate(r.IncDate.date(), layout.RowDateFormat),
                   QString::number(r.IncAcc), r.IncDesc, ReportAmountText(r.IncAmt));
        *total += r.IncAmt;
      }
    } else {
      store.LoadExpense();
      const ExpenseRecord& r = store.Expense;
      if (scope.Includes(r.FolNo) && (!account || r.AccNo == account->number)) {
        ExpenseLine(layout, FormatDate(r.ExpDate.date(), layout.RowDateFormat),
                    QString::number(r.CheckNo), QString::number(r.AccNo), r.EMemo,
                    ReportAmountText(r.Amount), r.PayTo);
        *total += r.Amount;
      }
    }
    progress(ProgressPosition(++done, count));
  }
  store.ExitTest();
}

}  // namespace

FolderReport DetailReport(DataStore& store, bool income, const std::optional<DetailAccount>& account) {
  auto total = std::make_shared<Money>();
  FolderReport r;
  const QString name = income ? "Income Detail Report" : "Expense Detail Report";
  r.title = account ? account->description.trimmed() + " " + name : name;
  if (income) {
    r.width = 72;
    r.cells = 5;
    r.formats = {"L00", "R18", "L21", "R72"};
    r.headings = {{"L00Date", "R18Account", "L21Description", "R72Amount", "U"}};
  } else {
    r.width = 67;
    r.cells = 6;
    r.formats = {"L00", "R19", "R24", "L26", "R67"};
    r.headings = {{"L00Date", "R19Check No", "R24Acnt", "L26Paid to / Memo", "R67Amount", "U"}};
  }
  r.scan = [&store, income, account, total](const ReportScope& scope, ReportLayout& layout,
                                             const std::function<void(int)>& progress) {
    *total = Money();
    Scan(store, income, account, scope, layout, progress, total.get());
  };
  r.close = [income, total](const ReportScope&, ReportLayout& layout) {
    layout.SetStyle("U");
    if (income) {
      IncomeLine(layout, "Total", QString(), QString(), ReportAmountText(*total));
    } else {
      ExpenseLine(layout, "TOTAL EXPENSES", QString(), QString(), QString(),
                  ReportAmountText(*total), QString());
    }
  };
  return r;
}

void ExpenseDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                         const std::optional<DetailAccount>& account) {
  RunFolderReport(env, DetailReport(env.store, false, account), from, through);
}

void IncomeDetailReport(const ReportEnvironment& env, const QDate& from, const QDate& through,
                        const std::optional<DetailAccount>& account) {
  RunFolderReport(env, DetailReport(env.store, true, account), from, through);
}

}  // namespace kpr
