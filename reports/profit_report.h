// The profit report: the range cut into weeks (from the range's first day)
// or calendar months, each with the chosen folders' taxable and non-taxable
// income, deductible and non-deductible expenses, taxable and net profit,
// then the totals. Exact cents.
#pragma once

#include <memory>

#include "reports/folder_report.h"
#include "text/money.h"

namespace kpr {

// One period's (or the whole range's) four sums, in exact cents.
struct ProfitSums {
  Money taxable, nontaxable, deductible, nondeductible;

  void Add(const ProfitSums& o);
  Money TaxableProfit() const { return taxable - deductible; }
  Money NetProfit() const { return taxable - deductible + nontaxable - nondeductible; }
};

// The periods of one run, as its lines show them: what the chart is drawn
// from, so it can never disagree with the report.
struct ProfitPeriods {
  struct Period {
    QDate end;
    QString label;  // the line's first cell: the end in the report's date format
    ProfitSums sums;
  };
  bool weekly = false;
  QStringList titles;  // the report's titles
  std::vector<Period> periods;
  ProfitSums total;
};

// The report's own part of the frame; when `periods` is given the scan
// fills it (cleared first) with the sums of the lines it appends.
// REQUIRES when it scans: FOLDER, INC5, EXP5, ACC and ACCI open.
FolderReport Profit(DataStore& store, bool weekly,
                    std::shared_ptr<ProfitPeriods> periods = nullptr);

// The range a profit report covers: the monthly one starts on the first day
// of the month of `from` (the caller's range itself is left as it is).
QDate ProfitStart(const QDate& from, bool weekly);

}  // namespace kpr
