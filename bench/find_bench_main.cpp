// kpr_find_bench: the search of the Find window and kprdata find on a
// large generated data directory, each step in its own process: a text
// looked for in both tables beside the floor (one pass over both that
// tests nothing), and dates and an account looked for through the tags
// beside the same search in record order, which must find the very same
// records; then the Find window: opened, and a word typed, timed from the
// last key to the first screen of rows. Times never fail the run; the exit status is 1 only when a step
// could not be run or the two ways of a search disagree.
#include <QDate>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bench_args.h"
#include "bench/engine_steps.h"
#include "bench/find_steps.h"
#include "bench/find_window_steps.h"
#include "bench/measured_run.h"
#include "bench/result_table.h"
#include "bench/work_dir.h"
#include "find/find_window.h"

namespace kpr::bench {
namespace {

const char kUsage[] =
    "usage: kpr_find_bench [--incomes N] [--expenses N] [--data DIR]\n"
    "  --incomes N, --expenses N  rows to generate (default 1000000 each)\n"
    "  --data DIR                 search DIR as it is (written by kprdata generate,\n"
    "                             whose records end today); nothing is written there\n";

struct Options {
  DataSize size{1000000, 1000000};
  std::string data;
};

struct Case {
  const char* name;
  FindCriteria criteria;
  double target;  // seconds; 0: none
};

int Run(const Options& o) {
  const std::string work = o.data.empty() ? MakeTempDir("kpr_find_bench") : std::string();
  const std::string data = o.data.empty() ? work + "/data" : o.data;
  std::printf("kpr_find_bench: %s\n", o.data.empty() ? ("generating " + std::to_string(o.size.incomes) +
                                                        " incomes, " + std::to_string(o.size.expenses) +
                                                        " expenses in " + data).c_str()
                                                     : ("searching " + data).c_str());
  std::printf("build type %s; load average at start: %s\n\n", BuildType().c_str(), LoadAverage().c_str());
  ResultTable table;
  if (o.data.empty()) {
    const Measurement gen = MeasuredRun::InChild([&] { return EngineSteps(data).Generate(o.size); });
    table.Add({"generate (set-up)", gen, std::nullopt, "", "-", std::nullopt});
  }
  const FindSteps steps(data);

  // The generated records end today and span three years.
  const QDate today = QDate::currentDate();
  const QDate month(today.addMonths(-1).year(), today.addMonths(-1).month(), 1);
  std::vector<Case> cases;
  {
    FindCriteria c;
    c.text = "Repair";  // a memo or description of one record in ten
    cases.push_back({"text, both tables, common", c, 0.3});
    c.text = "payee 4321";  // one expense in five thousand
    cases.push_back({"text, both tables, rare", c, 0.3});
  }
  const Measurement floor = MeasuredRun::InChild([&] { return steps.Floor(); });
  bool agree = true;
  for (const Case& c : cases) {
    const Measurement m = MeasuredRun::InChild([&] { return steps.Search(c.criteria, true); });
    ResultRow row{c.name, m, floor, "both tables read, nothing tested", "< 0.3 s", std::nullopt};
    if (m.ok) row.met = m.seconds < c.target;
    table.Add(row);
    if (m.ok) table.AddNote(std::string(c.name) + ": " + std::to_string(m.rows) + " found; " + m.detail +
                            "; " + Ratio(m, floor) + " the floor");
  }

  // Through the tags where they cut the work, beside record order.
  std::vector<Case> ranged;
  const auto dated = [](const QDate& from, const QDate& through) {
    FindCriteria c;
    c.from = from;
    c.through = through;
    return c;
  };
  ranged.push_back({"dates, one day", dated(month, month), 0});
  ranged.push_back({"dates, one month", dated(month, month.addMonths(1).addDays(-1)), 0.05});
  ranged.push_back({"dates, one quarter", dated(month.addMonths(-2), month.addMonths(1).addDays(-1)), 0});
  ranged.push_back({"dates, one year", dated(month.addMonths(-11), month.addMonths(1).addDays(-1)), 0});
  FindCriteria account;
  account.account = 17;  // one in forty
  ranged.push_back({"account", account, 0});
  account.from = month;
  account.through = month.addMonths(1).addDays(-1);
  ranged.push_back({"account and one month", account, 0});
  for (const Case& c : ranged) {
    const Measurement tags = MeasuredRun::InChild([&] { return steps.Search(c.criteria, true); });
    const Measurement plain = MeasuredRun::InChild([&] { return steps.Search(c.criteria, false); });
    char target[32] = "-";
    if (c.target > 0) std::snprintf(target, sizeof target, "< %.2f s", c.target);
    ResultRow row{c.name, tags, plain, "the same in record order", target, std::nullopt};
    if (tags.ok && c.target > 0) row.met = tags.seconds < c.target;
    table.Add(row);
    if (tags.ok && plain.ok) {
      const bool same = tags.rows == plain.rows && tags.checksum == plain.checksum;
      agree = agree && same;
      table.AddNote(std::string(c.name) + ": " + std::to_string(tags.rows) + " found (" +
                    (same ? "the same both ways" : "NOT THE SAME in record order") + "); " + tags.detail +
                    "; " + Ratio(tags, plain) + " record order");
    }
  }
  // The window: the user's wait from the last key to the first screen of
  // rows, the pause before the search included.
  const FindWindowSteps window(data);
  const Measurement opened = MeasuredRun::InChild([&] { return window.Open(); });
  table.Add({"window opened", opened, std::nullopt, "", "-", std::nullopt});
  if (opened.ok) table.AddNote("window opened: " + std::to_string(opened.rows) + " records listed, sorted by date");
  const struct {
    const char* name;
    const char* word;
    const char* before;
  } typed[] = {
      {"window, common word", "Repair", "payee 4321"},
      {"window, rare word", "payee 4321", "Repair"},
  };
  for (const auto& t : typed) {
    const Measurement m = MeasuredRun::InChild([&] { return window.TypeWord(t.word, t.before); });
    ResultRow row{t.name, m, std::nullopt, "", "< 0.5 s", std::nullopt};
    if (m.ok) row.met = m.seconds < 0.5;
    table.Add(row);
    if (m.ok) {
      table.AddNote(std::string(t.name) + ": \"" + t.word + "\" typed over the rows of \"" + t.before + "\", " +
                    std::to_string(m.rows) + " found; from the last key to the rows painted, the pause of " +
                    std::to_string(FindWindow::kTypingPauseMs) + " ms included; " + m.detail);
    }
  }
  if (floor.ok) table.AddNote("floor: " + std::to_string(floor.rows) + " live records; " + floor.detail);
  table.AddNote("each time is the median of five runs in one process, the tables in the system's cache");
  table.AddNote("load average at the end: " + LoadAverage());
  table.Print(stdout);
  if (!work.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
  }
  return table.AllRan() && agree ? 0 : 1;
}

}  // namespace
}  // namespace kpr::bench

int main(int argc, char** argv) {
  kpr::bench::Options o;
  if (!kpr::bench::ParseSizeAndData(argc, argv, &o.size, &o.data)) {
    std::fputs(kpr::bench::kUsage, stderr);
    return 2;
  }
  try {
    return kpr::bench::Run(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpr_find_bench: %s\n", e.what());
    return 1;
  }
}
