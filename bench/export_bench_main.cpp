// kpr_export_bench: the export of the books for an accountant, on a large
// generated data directory: every record as CSV, and as an hledger
// journal, beside a plain synced copy of the two tables into one file.
// Each step runs in its own process, several rounds; the table shows the
// median. Times never fail the run; the exit status is 1 only when a step
// could not be run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_args.h"
#include "bench/engine_steps.h"
#include "bench/measured_run.h"
#include "bench/result_table.h"
#include "bench/step_session.h"
#include "bench/work_dir.h"
#include "export/books_export.h"

namespace kpr::bench {
namespace {

const char kUsage[] =
    "usage: kpr_export_bench [--incomes N] [--expenses N] [--rounds N]\n"
    "  --incomes N, --expenses N  rows to generate (default 1000000 each)\n"
    "  --rounds N                 each step N times (default 3); the table shows the median\n";

using Clock = std::chrono::steady_clock;

// start is taken after the StepSession is built, so opening the tables and exporting are timed but
// the session's set-up is not; the tables are closed before the status is checked.
StepOutcome Export(const std::string& dir, BooksFormat format, const std::string& out) {
  StepSession s(dir);
  const auto start = Clock::now();
  s.store.OpenIncomes();
  s.store.OpenExpenses();
  s.store.OpenIncomeAccounts();
  s.store.OpenExpenseAccounts();
  s.store.OpenFolders();
  BooksExportRequest request;
  request.format = format;
  BooksExportResult result;
  const Status st = ExportBooksToFile(s.store, request, out, &result);
  s.store.CloseAll();
  if (!st.ok()) throw std::runtime_error(st.ToString());
  StepOutcome o;
  o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  o.rows = static_cast<uint64_t>(result.incomes + result.expenses);
  return o;
}

// INC5.dbf and EXP5.dbf read and written one after the other into one new
// file, synced: what any export of every record must at least do.
StepOutcome PlainCopy(const std::string& dir, const std::string& out) {
  // The output is truncated, then both tables are appended in turn through one reused buffer.
  const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (to < 0) throw std::runtime_error("cannot create " + out);
  std::vector<char> buf(1 << 20);
  uint64_t bytes = 0;
  for (const char* name : {"INC5.dbf", "EXP5.dbf"}) {
    const int from = ::open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) throw std::runtime_error(std::string("cannot open ") + name);
    ssize_t n;
    while ((n = ::read(from, buf.data(), buf.size())) > 0) {
      // A short write counts as a failure here.
      if (::write(to, buf.data(), static_cast<size_t>(n)) != n) throw std::runtime_error("write failed");
      bytes += static_cast<uint64_t>(n);
    }
    ::close(from);
  }
  ::fsync(to);
  ::close(to);
  StepOutcome o;
  o.rows = bytes;
  return o;
}

// Sorts by time; when any run failed, that run is returned so the row shows the failure, otherwise
// the middle one: the second fastest of three, the third of four.
Measurement Median(std::vector<Measurement> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Measurement& a, const Measurement& b) { return a.seconds < b.seconds; });
  for (const Measurement& m : runs) {
    if (!m.ok) return m;
  }
  return runs[runs.size() / 2];
}

// Each round's seconds in run order, since Median sorted its own copy, with three decimals and a
// space before each.
std::string Rounds(const std::vector<Measurement>& runs) {
  std::string out;
  char buf[32];
  for (const Measurement& m : runs) {
    std::snprintf(buf, sizeof buf, " %.3f", m.seconds);
    out += buf;
  }
  return out;
}

int Run(const DataSize& size, int rounds) {
  const std::string work = MakeTempDir("kpr_export_bench");
  const std::string data = work + "/data";
  std::printf("kpr_export_bench: generating %llu incomes, %llu expenses in %s\n",
              static_cast<unsigned long long>(size.incomes),
              static_cast<unsigned long long>(size.expenses), data.c_str());
  std::printf("build type %s; load average at start: %s\n\n", BuildType().c_str(),
              LoadAverage().c_str());
  ResultTable table;
  // Generation comes first; the export rounds run only when it succeeded.
  const Measurement gen = MeasuredRun::InChild([&] { return EngineSteps(data).Generate(size); });
  table.Add({"generate (set-up)", gen, std::nullopt, "", "-", std::nullopt});
  if (gen.ok) {
    std::vector<Measurement> copies, csvs, journals;
    for (int i = 0; i < rounds; ++i) {
      // Each round runs the copy, the CSV and the journal in turn, each in a fresh child process,
      // so the three kinds are interleaved rather than run back to back.
      copies.push_back(MeasuredRun::InChild([&] { return PlainCopy(data, work + "/copy"); }));
      csvs.push_back(MeasuredRun::InChild(
          [&] { return Export(data, BooksFormat::kCsv, work + "/books.csv"); }));
      journals.push_back(MeasuredRun::InChild(
          [&] { return Export(data, BooksFormat::kHledger, work + "/books.journal"); }));
    }
    const Measurement copy = Median(copies), csv = Median(csvs), journal = Median(journals);
    ResultRow csv_row{"export books as CSV", csv, copy, "copy of INC5 + EXP5, synced",
                      "<= 3 s", std::nullopt};
    // met is set only when the CSV export ran; its target is 3 seconds.
    if (csv.ok) csv_row.met = csv.seconds <= 3;
    table.Add(csv_row);
    table.Add({"  as hledger journal", journal, copy, "copy of INC5 + EXP5, synced", "-",
               std::nullopt});
    if (csv.ok) {
      std::error_code ec;
      // The error_code form of file_size reports a failure instead of throwing; >> 20 gives whole
      // MiB, so 3,500,000 bytes shows as 3.
      table.AddNote("CSV: " + std::to_string(csv.rows) + " records, " +
                    std::to_string(std::filesystem::file_size(work + "/books.csv", ec) >> 20) +
                    " MiB; rounds" + Rounds(csvs));
      table.AddNote("journal: " +
                    std::to_string(std::filesystem::file_size(work + "/books.journal", ec) >> 20) +
                    " MiB; rounds" + Rounds(journals));
      table.AddNote("copy: " + std::to_string(copy.rows >> 20) + " MiB; rounds" + Rounds(copies));
    }
  }
  table.AddNote("load average at the end: " + LoadAverage());
  table.Print(stdout);
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  // Exit status 1 only when some step could not run, whatever the times.
  return table.AllRan() ? 0 : 1;
}

}  // namespace
}  // namespace kpr::bench

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  kpr::bench::DataSize size{1000000, 1000000};
  uint64_t rounds = 3;
  // Options come as name and value pairs; a missing value, an unparsable or zero count, or an
  // unknown name prints the usage and exits with 2.
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    uint64_t n = 0;
    if (i + 1 >= argc || !kpr::bench::ParseCount(argv[i + 1], &n) || n == 0) {
      std::fputs(kpr::bench::kUsage, stderr);
      return 2;
    }
    if (name == "--incomes") {
      size.incomes = n;
    } else if (name == "--expenses") {
      size.expenses = n;
    } else if (name == "--rounds") {
      rounds = n;
    } else {
      std::fputs(kpr::bench::kUsage, stderr);
      return 2;
    }
  }
  try {
    return kpr::bench::Run(size, static_cast<int>(rounds));
  } catch (const std::exception& e) {
    // Any exception escaping Run is printed with the program's name and ends the run with 1.
    std::fprintf(stderr, "kpr_export_bench: %s\n", e.what());
    return 1;
  }
}
