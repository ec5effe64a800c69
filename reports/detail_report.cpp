/*
 * Supplies the detail reports' part of the folder report frame: the title, the column layout and
 * two callbacks. The scan callback collects the matching records in date order through
 * OrderedEntries and writes one line each, adding up the amounts. The close callback writes the
 * total line. The total lives in a shared Money that both callbacks hold and scan resets, so scan
 * must run before close for each scope.
 */
#include "reports/detail_report.h"

#include <memory>

#include "reports/entry_scan.h"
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
  // The memo line is added only for a memo that is not blank. Its "L26" cell starts where the
  // "Paid to / Memo" column starts.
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

// The records of the range in the chosen folders (and of the one account)
// in date order; a record without a date is in no range.
void Scan(DataStore& store, bool income, const std::optional<DetailAccount>& account,
          const ReportScope& scope, ReportLayout& layout, const std::function<void(int)>& progress,
          Money* total) {
  // Both bounds are included: a record dated on scope.through is kept.
  const int from = DateNumber(scope.from), through = DateNumber(scope.through);
  const OrderedEntries entries(
      store, income, Order::kByDate,
      [&](const EntryRow& e) {
        return e.date >= from && e.date <= through && scope.Includes(e.folder) &&
               (!account || e.account == account->number);
      },
      [&](int p) { progress(p / 2); });
  int shown = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const OrderedEntries::Entry& e = entries[i];
    const QString date = FormatDate(DateOfNumber(e.row.date), layout.RowDateFormat);
    if (income) {
      IncomeLine(layout, date, QString::number(e.row.account), entries.Text(e),
                 ReportAmountText(e.row.amount));
    } else {
      ExpenseLine(layout, date, QString::number(e.check), QString::number(e.row.account),
                  entries.Memo(e), ReportAmountText(e.row.amount), entries.Text(e));
    }
    *total += e.row.amount;
    // Positions run from 50 up; progress is called only when the value changes, not once per line.
    const int position = 50 + ProgressPosition(static_cast<long>(i + 1),
                                               static_cast<long>(entries.size())) / 2;
    if (position != shown) progress(shown = position);
  }
}

}  // namespace

FolderReport DetailReport(DataStore& store, bool income, const std::optional<DetailAccount>& account) {
  // Both callbacks copy the shared_ptr, so the total outlives this call. store is held by
  // reference and must outlive the returned report.
  auto total = std::make_shared<Money>();
  FolderReport r;
  const QString name = income ? "Income Detail Report" : "Expense Detail Report";
  // The account variant puts the account's trimmed description before the report name.
  r.title = account ? account->description.trimmed() + " " + name : name;
  if (income) {
    r.width = 72;
    r.cells = 5;
    // Each format is an alignment letter and a column: "R72" ends at column 72 and "L21" starts at
    // column 21.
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
    // The underline style is set before the total line is added.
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

}  // namespace kpr
