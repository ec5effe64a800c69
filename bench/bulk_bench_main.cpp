// kpr_bulk_bench: the bulk changes on a large generated data directory, each
// change and each undo in its own process, beside the floor measured right
// after it: a plain copy of the table files it changes, forced to disk.
// After each change the data directory is checked as kprdata check does,
// and after each undo the live records must be exactly those before the
// change. Times never fail the run; the exit status is 1 only when a step
// could not be run, a check found a disagreement or an undo did not put
// every record back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bench_args.h"
#include "bench/bulk_steps.h"
#include "bench/engine_steps.h"
#include "bench/measured_run.h"
#include "bench/result_table.h"
#include "bench/work_dir.h"

namespace kpr::bench {
namespace {

const char kUsage[] =
    "usage: kpr_bulk_bench [--incomes N] [--expenses N] [--payments N] [--only CHANGE]\n"
    "                      [--rounds N]\n"
    "  --incomes N, --expenses N  rows to generate (default 1000000 each)\n"
    "  --payments N               payments to import (default 100000)\n"
    "  --only CHANGE              archive, rate-change, import or statement alone\n"
    "  --rounds N                 each change and undo N times (default 1): the\n"
    "                             table shows median times, the notes every ratio\n";

constexpr double kTarget = 4;  // times the floor

struct Options {
  DataSize size{1000000, 1000000};
  uint64_t payments = 100000;
  std::string only;  // empty: every change
  uint64_t rounds = 1;
};

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    if (name == "--only") {
      o->only = argv[i + 1];
      if (o->only != "archive" && o->only != "rate-change" && o->only != "import" &&
          o->only != "statement") {
        return false;
      }
      continue;
    }
    uint64_t n = 0;
    if (!ParseCount(argv[i + 1], &n)) return false;
    if (name == "--incomes") {
      o->size.incomes = n;
    } else if (name == "--expenses") {
      o->size.expenses = n;
    } else if (name == "--payments") {
      o->payments = n;
    } else if (name == "--rounds" && n >= 1 && n <= 99) {
      o->rounds = n;
    } else {
      return false;
    }
  }
  return true;
}

class Run {
 public:
  Run(const Options& o, std::string work) : o_(o), work_(std::move(work)), steps_(work_ + "/data") {}

  int Go() {
    const std::string data = work_ + "/data";
    std::printf("kpr_bulk_bench: generating %llu incomes, %llu expenses in %s\n",
                static_cast<unsigned long long>(o_.size.incomes),
                static_cast<unsigned long long>(o_.size.expenses), data.c_str());
    std::printf("build type %s; load average at start: %s\n\n", BuildType().c_str(),
                LoadAverage().c_str());
    const Measurement gen = MeasuredRun::InChild([&] { return EngineSteps(data).Generate(o_.size); });
    table_.Add({"generate (set-up)", gen, std::nullopt, "", "-", std::nullopt});
    // The payment table lies beside the data directory, as the billing
    // program's does.
    std::filesystem::create_directory(work_ + "/billing");
    const std::string pmt = work_ + "/billing/pmt.dbf";
    // The generated records end today: last year is a whole year of them.
    const int year = QDate::currentDate().year() - 1;
    const QDate from(year, 1, 1), through(year, 12, 31);
    const Measurement pay = MeasuredRun::InChild(
        [&] { return BulkSteps::WritePayments(pmt, o_.payments, from, through); });
    table_.Add({"write pmt.dbf (set-up)", pay, std::nullopt, "", "-", std::nullopt});
    if (!gen.ok || !pay.ok) return Finish();

    if (Wanted("archive")) {
      Change("archive 1 year", "undo archive", {"EXP5", "INC5"},
             [&] { return steps_.Archive(from, through); });
    }
    if (Wanted("rate-change")) {
      Change("rate change 1 year", "undo rate change", {"EXP5"},
             [&] { return steps_.RateChange(17, from, through); });
    }
    if (Wanted("import")) {
      Change("import payments", "undo import", {"INC5"},
             [&] { return steps_.ImportPayments(pmt, 3, 2, from, through); });
    }
    if (Wanted("statement")) Statement(from, through);
    return Finish();
  }

 private:
  bool Wanted(const std::string& change) const { return o_.only.empty() || o_.only == change; }

  // A bank statement of as many lines as payments: its preview (target: a
  // second, rounds' median), then its import and undo as a change.
  void Statement(const QDate& from, const QDate& through) {
    const std::string csv = work_ + "/billing/statement.csv";
    const Measurement wrote = MeasuredRun::InChild(
        [&] { return BulkSteps::WriteStatement(csv, o_.payments, from, through); });
    const Measurement rules = MeasuredRun::InChild([&] { return steps_.AddStatementRules(); });
    table_.Add({"write statement (set-up)", wrote, std::nullopt, "", "-", std::nullopt});
    if (!wrote.ok || !rules.ok) {
      ok_ = false;
      return;
    }
    std::vector<double> times;
    Measurement preview;
    for (uint64_t round = 0; round < o_.rounds; ++round) {
      preview = MeasuredRun::InChild([&] { return steps_.PreviewStatement(csv); });
      if (!preview.ok) break;
      times.push_back(preview.seconds);
    }
    if (preview.ok) {
      preview.seconds = Median(times);
      table_.AddNote("statement preview: " + std::to_string(preview.rows) + " lines; " + preview.detail);
    }
    table_.Add({"statement preview", preview, std::nullopt, "", "<= 1 s",
                preview.ok ? std::optional<bool>(preview.seconds <= 1.0) : std::nullopt});
    Change("import statement", "undo statement", {"EXP5", "INC5"},
           [&] { return steps_.ImportStatement(csv); }, 5.0);
  }

  // The change and its floor, the check, the undo and its floor, and the
  // comparison of the live records with those before; as many rounds as
  // asked (the undo leaves the live records as they were for the next).
  void Change(const std::string& name, const std::string& undo,
              const std::vector<std::string>& tables,
              const std::function<StepOutcome()>& change, double target = kTarget) {
    std::vector<Timing> changes, undos;
    for (uint64_t round = 0; round < o_.rounds; ++round) {
      quiet_ = round > 0;  // later rounds note only what went wrong
      const Measurement before = MeasuredRun::InChild([&] { return steps_.Fingerprint(tables); });
      changes.push_back(Timed(name, tables, change));
      Check("after " + name);
      undos.push_back(Timed(undo, tables, [&] { return steps_.Undo(); }));
      const Measurement after = MeasuredRun::InChild([&] { return steps_.Fingerprint(tables); });
      const bool same = before.ok && after.ok && before.checksum == after.checksum &&
                        before.rows == after.rows;
      ok_ = ok_ && same;
      if (!same || !quiet_) {
        table_.AddNote(name + ": the undo " + (same ? "put back every live record exactly"
                                                    : "DID NOT put back the records as they were"));
      }
      Check("after " + undo);
    }
    quiet_ = false;
    AddRow(name, tables, changes, target);
    AddRow(undo, tables, undos, target);
  }

  struct Timing {
    Measurement ours, floor;
  };

  Timing Timed(const std::string& step, const std::vector<std::string>& tables,
               const std::function<StepOutcome()>& body) {
    Timing t;
    t.ours = MeasuredRun::InChild(body);
    t.floor = MeasuredRun::InChild([&] { return steps_.CopyFloor(tables, work_); });
    if (t.ours.ok && !quiet_) table_.AddNote(step + ": " + std::to_string(t.ours.rows) + " records");
    return t;
  }

  // One row for a step: with several rounds, the median time of each side
  // (and the largest peak), the target judged on their ratio.
  void AddRow(const std::string& step, const std::vector<std::string>& tables,
              const std::vector<Timing>& rounds, double target) {
    std::string copied;
    for (const std::string& t : tables) copied += (copied.empty() ? "" : " + ") + t + ".dbf";
    ResultRow row{step, rounds.front().ours, rounds.front().floor, "copy " + copied + ", synced",
                  "<= " + Fixed(target, 0) + "x floor", std::nullopt};
    std::vector<double> ours, floors, ratios;
    for (const Timing& t : rounds) {
      if (!t.ours.ok) row.ours = t.ours;
      if (!t.floor.ok) row.reference = t.floor;
      if (!t.ours.ok || !t.floor.ok) continue;
      ours.push_back(t.ours.seconds);
      floors.push_back(t.floor.seconds);
      ratios.push_back(t.ours.seconds / t.floor.seconds);
      row.ours.peak_mb = std::max(row.ours.peak_mb, t.ours.peak_mb);
      row.reference->peak_mb = std::max(row.reference->peak_mb, t.floor.peak_mb);
    }
    if (row.ours.ok && row.reference->ok) {
      row.ours.seconds = Median(ours);
      row.reference->seconds = Median(floors);
      row.met = row.ours.seconds <= target * row.reference->seconds;
      if (rounds.size() > 1) {
        // In round order: the rounds run on the same directory, so a trend
        // (a table or index that grows round by round) shows.
        std::string list;
        for (size_t i = 0; i < ratios.size(); ++i) {
          if (!list.empty()) list += ' ';
          list += Fixed(ratios[i], 2) + "x (" + Fixed(ours[i], 3) + " s)";
        }
        table_.AddNote(step + ": " + std::to_string(rounds.size()) + " rounds, ratios in round order " +
                       list + " (the table: the median times and their ratio)");
      }
      // Where the time went, in the round nearest the median.
      const Timing* nearest = nullptr;
      for (const Timing& t : rounds) {
        if (!t.ours.ok || !t.floor.ok) continue;
        if (nearest == nullptr || std::abs(t.ours.seconds - row.ours.seconds) <
                                      std::abs(nearest->ours.seconds - row.ours.seconds)) {
          nearest = &t;
        }
      }
      if (nearest != nullptr) {
        table_.AddNote(step + ", " + Fixed(nearest->ours.seconds, 3) + " s: " +
                       nearest->ours.detail + "; its floor, " + Fixed(nearest->floor.seconds, 3) +
                       " s: " + nearest->floor.detail);
      }
    }
    table_.Add(row);
  }

  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  static std::string Fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }

  void Check(const std::string& when) {
    const Measurement m = MeasuredRun::InChild([&] {
      const std::string problems = steps_.Check();
      if (!problems.empty()) throw std::runtime_error(problems);
      return StepOutcome();
    });
    ok_ = ok_ && m.ok;
    if (!m.ok || !quiet_) {
      table_.AddNote("check " + when + ": " + (m.ok ? "tables and indexes agree" : "FAILED: " + m.error));
    }
  }

  int Finish() {
    table_.Print(stdout);
    std::printf("  load average at end: %s (other work on the machine slows every step)\n",
                LoadAverage().c_str());
    return table_.AllRan() && ok_ ? 0 : 1;
  }

  Options o_;
  std::string work_;
  BulkSteps steps_;
  ResultTable table_;
  bool ok_ = true;
  bool quiet_ = false;
};

}  // namespace
}  // namespace kpr::bench

int main(int argc, char** argv) {
  kpr::bench::Options options;
  if (!kpr::bench::Parse(argc, argv, &options)) {
    std::fputs(kpr::bench::kUsage, stderr);
    return 2;
  }
  std::string work;
  int status = 1;
  try {
    work = kpr::bench::MakeTempDir("kpr_bulk_bench");
    status = kpr::bench::Run(options, work).Go();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpr_bulk_bench: %s\n", e.what());
  }
  std::error_code ec;
  if (!work.empty()) std::filesystem::remove_all(work, ec);
  return status;
}
