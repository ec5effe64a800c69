/*
 * Runs each report step in the calling process and times it, leaving set-up outside the timing.
 * IncomeSummary, GeneralLedger and WeeklyProfit go through TimeDocument, which opens a
 * StepSession, lists the folders and times only the document build. GeneralLedgerStreamed and
 * LedgerViewer set up their own session and timing. SummaryFloor opens INC5.dbf directly and makes
 * one pass over it, summing amounts in integer cents with Cents.
 */
#include "bench/report_steps.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "bench/step_session.h"
#include "engine/dbf_table.h"
#include "reports/headless_report.h"
#include "reports/report_export.h"
#include "reports/report_layout.h"
#include "reports/report_printer.h"
#include "reports/report_viewer.h"

namespace kpr::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Times a document build after the session is set up (the application
// object and the folder list are not the report's).
template <typename Build>
StepOutcome TimeDocument(const std::string& dir, Build&& build) {
  // The session, with its application object and data store, is built before the clock starts, so
  // their start-up cost stays out of the report's time.
  StepSession s(dir);
  const std::vector<int> folders = FolderNumbers(s.store);
  QPrinter printer(QPrinter::HighResolution);
  const auto start = Clock::now();
  const std::unique_ptr<ReportDocument> doc = build(s.store, folders, &printer);
  StepOutcome out;
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // LastLine is an index, so a document whose last line is 41 counts as 42 lines.
  out.rows = static_cast<uint64_t>(doc->LastLine() + 1);
  return out;
}

// Parses a fixed-width numeric field into hundredths by reading its digits in order and skipping
// spaces and other characters. Example: "  12.5" reads 125 with one decimal and is scaled once
// more to 1250; "-3" reads 3 with no decimals and becomes -300. A '-' anywhere in the text makes
// the result negative.
int64_t Cents(std::string_view text) {
  int64_t cents = 0, sign = 1;
  bool point = false;
  int decimals = 0;
  for (char c : text) {
    if (c == '-') sign = -1;
    if (c == '.') point = true;
    if (c < '0' || c > '9') continue;
    cents = cents * 10 + (c - '0');
    if (point) ++decimals;
  }
  for (; decimals < 2; ++decimals) cents *= 10;
  return sign * cents;
}

}  // namespace

// The summary document runs from the fiscal start to through. The printer's page length, taken
// from the application font, sets how the lines are paged.
StepOutcome ReportSteps::IncomeSummary(const QDate& from, const QDate& through) const {
  return TimeDocument(dir_, [&](DataStore& s, const std::vector<int>& folders, QPrinter* p) {
    return BuildSummaryDocument(s, true, folders, from, through,
                                LinesPerPage(p, QGuiApplication::font()));
  });
}

StepOutcome ReportSteps::GeneralLedger(const QDate& from, const QDate& through) const {
  return TimeDocument(dir_, [&](DataStore& s, const std::vector<int>& folders, QPrinter* p) {
    return BuildGeneralLedgerDocument(s, folders, from, through,
                                      LinesPerPage(p, QGuiApplication::font()));
  });
}

// Writes the ledger line by line to a scratch text file instead of keeping a document. No printer
// is made, so the page length passed is kUnmeasuredPageLines.
StepOutcome ReportSteps::GeneralLedgerStreamed(const QDate& from, const QDate& through) const {
  StepSession s(dir_);
  const std::vector<int> folders = FolderNumbers(s.store);
  const std::string path = dir_ + "/ledger.txt";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // The file is opened before the clock starts, so only writing and closing it are timed.
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  uint64_t lines = 0;
  const auto start = Clock::now();
  {
    // The writer reports success only when fwrite takes every byte, so a short write shows up as a
    // failed Flush.
    ExportStream stream(ExportLayout::kText, [&](const char* data, size_t size) {
      return std::fwrite(data, 1, size, file) == size;
    });
    const ReportLineSink sink = [&](const std::vector<QString>& cells) {
      ++lines;
      stream.Line(cells);
    };
    // The inner scope ends the stream, whose writer refers to file, before fclose runs.
    BuildGeneralLedgerDocument(s.store, folders, from, through, kUnmeasuredPageLines, sink);
    if (!stream.Flush()) throw std::runtime_error("cannot write " + path);
  }
  const bool closed = std::fclose(file) == 0;
  StepOutcome out;
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.rows = lines;
  // The scratch file is removed before a close failure is thrown, so no failure leaves it behind.
  std::remove(path.c_str());
  if (!closed) throw std::runtime_error("cannot write " + path);
  return out;
}

StepOutcome ReportSteps::LedgerViewer(const QDate& from, const QDate& through,
                                      bool page_down) const {
  StepSession s(dir_);
  QPrinter printer(QPrinter::HighResolution);
  const std::unique_ptr<ReportDocument> doc =
      BuildGeneralLedgerDocument(s.store, FolderNumbers(s.store), from, through,
                                 LinesPerPage(&printer, QGuiApplication::font()));
  // The ledger's tables are closed once the document exists, so the timed part covers only the
  // viewer on an already built document.
  s.store.CloseAll();
  auto start = Clock::now();
  ReportViewer viewer(*doc, QGuiApplication::font(), &printer, s.ui);
  viewer.show();
  // Handling the pending show events first, then forcing a synchronous repaint, makes the first
  // screen actually painted when the clock stops.
  QApplication::processEvents();
  viewer.repaint();
  StepOutcome out;
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (page_down) {
    constexpr int kPages = 200;
    start = Clock::now();
    for (int i = 0; i < kPages; ++i) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QApplication::sendEvent(&viewer, &key);
      viewer.repaint();
    }
    // The reported time is per key press. For example, 0.5 s over 200 pages gives 0.0025 s.
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count() / kPages;
  }
  out.rows = static_cast<uint64_t>(viewer.first_line());
  // After 200 Page Downs the first visible line must have moved past 0; a viewer still at the top
  // fails the step.
  if (page_down && out.rows == 0) throw std::runtime_error("Page Down did not move the report");
  return out;
}

StepOutcome ReportSteps::WeeklyProfit(const QDate& from, const QDate& through) const {
  return TimeDocument(dir_, [&](DataStore& s, const std::vector<int>& folders, QPrinter* p) {
    return BuildProfitDocument(s, true, folders, from, through,
                               LinesPerPage(p, QGuiApplication::font()));
  });
}

StepOutcome ReportSteps::SummaryFloor(const QDate& fiscal_start, const QDate& from,
                                      const QDate& through) const {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Open(FileSystem::Default(), ResolvePath(FileSystem::Default(), dir_, "INC5.dbf"),
                            false, &t);
  if (!s.ok()) throw std::runtime_error(s.message());
  const auto field = [&](const char* name) {
    for (const auto& f : t->fields()) {
      if (f.name == name) return f;
    }
    throw std::runtime_error(std::string("INC5.dbf has no field ") + name);
  };
  const DbfField acc = field("INCACC"), date = field("INCDATE"), amt = field("INCAMT");
  const std::string fy = fiscal_start.toString("yyyyMMdd").toStdString();
  const std::string lo = from.toString("yyyyMMdd").toStdString();
  const std::string hi = through.toString("yyyyMMdd").toStdString();
  std::map<int64_t, std::pair<int64_t, int64_t>> sums;  // account -> prior, period
  // Date fields hold yyyyMMdd text, so plain string comparison orders them by day. A record is
  // counted from the fiscal start through hi; dates before lo go to the prior sum, the rest to the
  // period sum.
  s = t->Scan([&](uint32_t, const char* rec) {
    // A '*' in the first byte marks a deleted record, which the SQLite copy leaves out as well.
    if (rec[0] == '*') return true;
    const std::string_view d(rec + date.offset, 8);
    if (d < fy || d > hi) return true;
    // The account field holds a whole number, so dividing its cents by 100 gives the account back.
    // For example, "  4010" gives 401000 / 100 = 4010.
    const int64_t a = Cents(std::string_view(rec + acc.offset, acc.width)) / 100;
    auto& pair = sums[a];
    (d < lo ? pair.first : pair.second) += Cents(std::string_view(rec + amt.offset, amt.width));
    return true;
  });
  if (!s.ok()) throw std::runtime_error(s.message());
  StepOutcome out;
  for (const auto& [a, pair] : sums) {
    out.rows += 1;
    // Each account adds its prior plus period cents. A negative total wraps modulo 2^64, matching
    // the cast on the SQLite side, so the sums can be compared.
    out.checksum += static_cast<uint64_t>(pair.first + pair.second);
  }
  return out;
}

}  // namespace kpr::bench
