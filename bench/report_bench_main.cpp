// kpr_report_bench: the reports on a large generated data directory, each
// in its own process on the offscreen platform: the income summary of a
// whole fiscal year beside a plain pass over INC5.dbf (the floor) and
// SQLite's GROUP BY on the same rows, the general ledger over every record,
// and the weekly profit of a year. Times never fail the run; the exit
// status is 1 only when a step could not be run or the summary's floor and
// SQLite disagree on the accounts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bench_args.h"
#include "bench/engine_steps.h"
#include "bench/measured_run.h"
#include "bench/report_steps.h"
#include "bench/result_table.h"
#include "bench/sqlite_reference.h"
#include "bench/work_dir.h"

namespace kpr::bench {
namespace {

const char kUsage[] =
    "usage: kpr_report_bench [--incomes N] [--expenses N]\n"
    "  --incomes N, --expenses N  rows to generate (default 1000000 each)\n";

int Run(const DataSize& size) {
  const std::string work = MakeTempDir("kpr_report_bench");
  const std::string data = work + "/data";
  std::printf("kpr_report_bench: generating %llu incomes, %llu expenses in %s\n",
              static_cast<unsigned long long>(size.incomes),
              static_cast<unsigned long long>(size.expenses), data.c_str());
  std::printf("build type %s; load average at start: %s\n\n", BuildType().c_str(),
              LoadAverage().c_str());
  ResultTable table;
  const Measurement gen = MeasuredRun::InChild([&] { return EngineSteps(data).Generate(size); });
  table.Add({"generate (set-up)", gen, std::nullopt, "", "-", std::nullopt});
  const SqliteReference sqlite(work + "/ref.db");
  const Measurement load = MeasuredRun::InChild([&] { return sqlite.Load(data); });
  table.Add({"load SQLite (set-up)", load, std::nullopt, "", "-", std::nullopt});

  // The generated records end today and the fiscal year starts on 1 January:
  // last year is a whole fiscal year of records.
  const int year = QDate::currentDate().year() - 1;
  const QDate fy(year, 1, 1), end(year, 12, 31);
  const ReportSteps steps(data);
  const Measurement summary = MeasuredRun::InChild([&] { return steps.IncomeSummary(fy, end); });
  const Measurement floor = MeasuredRun::InChild([&] { return steps.SummaryFloor(fy, fy, end); });
  const Measurement group = MeasuredRun::InChild([&] {
    return sqlite.SumIncomesByAccount(fy.toString("yyyyMMdd").toStdString(),
                                      fy.toString("yyyyMMdd").toStdString(),
                                      end.toString("yyyyMMdd").toStdString());
  });
  ResultRow floor_row{"income summary, 1 year", summary, floor, "plain pass over INC5.dbf",
                      "<= 3x floor", std::nullopt};
  if (summary.ok && floor.ok) floor_row.met = summary.seconds <= 3 * floor.seconds;
  table.Add(floor_row);
  ResultRow sqlite_row{"income summary, 1 year", summary, group, "SQLite GROUP BY",
                       "< SQLite", std::nullopt};
  if (summary.ok && group.ok) sqlite_row.met = summary.seconds < group.seconds;
  table.Add(sqlite_row);
  table.AddNote("summary vs floor " + Ratio(summary, floor) + ", vs SQLite " + Ratio(summary, group));
  bool agree = true;
  if (floor.ok && group.ok) {
    agree = floor.rows == group.rows && floor.checksum == group.checksum;
    table.AddNote(std::string("floor and SQLite ") + (agree ? "agree" : "DISAGREE") + " on " +
                  std::to_string(floor.rows) + " accounts and their total");
  }

  const QDate first = QDate::currentDate().addYears(-10);
  const Measurement ledger =
      MeasuredRun::InChild([&] { return steps.GeneralLedger(first, QDate::currentDate()); });
  ResultRow ledger_row{"general ledger, every record", ledger, std::nullopt, "", "<= 6 s, < 1 GB",
                       std::nullopt};
  if (ledger.ok) ledger_row.met = ledger.seconds <= 6 && ledger.peak_mb < 1024;
  table.Add(ledger_row);
  const Measurement streamed = MeasuredRun::InChild(
      [&] { return steps.GeneralLedgerStreamed(first, QDate::currentDate()); });
  ResultRow streamed_row{"general ledger to a text file, streamed", streamed, std::nullopt, "",
                         "<= 3 s, <= 200 MB", std::nullopt};
  if (streamed.ok) streamed_row.met = streamed.seconds <= 3 && streamed.peak_mb <= 200;
  table.Add(streamed_row);
  const Measurement open_viewer = MeasuredRun::InChild(
      [&] { return steps.LedgerViewer(first, QDate::currentDate(), false); });
  table.Add({"  viewer: open, first screen", open_viewer, std::nullopt, "", "no delay",
             std::nullopt});
  const Measurement page_down = MeasuredRun::InChild(
      [&] { return steps.LedgerViewer(first, QDate::currentDate(), true); });
  table.Add({"  viewer: one Page Down", page_down, std::nullopt, "", "no delay", std::nullopt});
  const Measurement weekly = MeasuredRun::InChild([&] { return steps.WeeklyProfit(fy, end); });
  ResultRow weekly_row{"weekly profit, 1 year", weekly, std::nullopt, "", "<= 1 s", std::nullopt};
  if (weekly.ok) weekly_row.met = weekly.seconds <= 1;
  table.Add(weekly_row);
  for (const auto& [name, m] : {std::pair{"summary", summary}, {"general ledger", ledger},
                                {"weekly profit", weekly}}) {
    if (m.ok) table.AddNote(std::string(name) + ": " + std::to_string(m.rows) + " report lines");
  }
  table.AddNote("load average at the end: " + LoadAverage());
  table.Print(stdout);
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return table.AllRan() && agree ? 0 : 1;
}

}  // namespace
}  // namespace kpr::bench

int main(int argc, char** argv) {
  // Each step's process makes its own application object on the offscreen
  // platform.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  kpr::bench::DataSize size{1000000, 1000000};
  if (!kpr::bench::ParseSizeAndData(argc, argv, &size, nullptr)) {
    std::fputs(kpr::bench::kUsage, stderr);
    return 2;
  }
  try {
    return kpr::bench::Run(size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpr_report_bench: %s\n", e.what());
    return 1;
  }
}
