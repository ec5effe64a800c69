// The report steps of kpr_report_bench, each run in its own process: the
// reports as the program builds them (headless, the same documents), and
// the floor they are measured against.
#pragma once

#include <QDate>
#include <string>

#include "bench/measured_run.h"

namespace kpr::bench {

class ReportSteps {
 public:
  explicit ReportSteps(std::string data_dir) : dir_(std::move(data_dir)) {}

  // The income summary of [from, through], all folders; rows: lines.
  StepOutcome IncomeSummary(const QDate& from, const QDate& through) const;
  // The general ledger of [from, through], all folders; rows: lines.
  StepOutcome GeneralLedger(const QDate& from, const QDate& through) const;
  // The same ledger as kprdata report writes it: each line exported to a
  // text file as it is made, no document held.
  StepOutcome GeneralLedgerStreamed(const QDate& from, const QDate& through) const;
  // The general ledger of [from, through] in the report viewer, the
  // document built untimed: seconds to open the window and paint its first
  // screen, or (page_down) the seconds per Page Down with its repaint over
  // 200 pages; rows: the first line shown at the end.
  StepOutcome LedgerViewer(const QDate& from, const QDate& through, bool page_down) const;
  // The weekly profit of [from, through], all folders; rows: lines.
  StepOutcome WeeklyProfit(const QDate& from, const QDate& through) const;

  // The floor of the summary: one plain pass over INC5.dbf summing the
  // period and the prior amounts per account in cents (no index, no folder
  // test); rows: accounts with an amount; checksum: the sum of all cents.
  StepOutcome SummaryFloor(const QDate& fiscal_start, const QDate& from, const QDate& through) const;

 private:
  std::string dir_;
};

}  // namespace kpr::bench
