/*
 * Runs one of the program's reports without a window. ReportCommand refuses a bad report name,
 * option name, chart or format with ReportError before the books are opened. It then loads the
 * settings that ReportPages sizes pages by and builds the report document, checking the dates,
 * folders and account (ReportDate, ReportFolders) on the way. txt and tsv text is streamed through
 * an ExportStream to standard output or a QSaveFile while the document is built. pdf, png and svg
 * are drawn through ReportPages once the document is whole.
 */
#include "tools/kprdata_report_command.h"

#include <QDate>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "data/data_store.h"
#include "reports/headless_report.h"
#include "reports/profit_report.h"
#include "reports/report_export.h"
#include "text/clock.h"
#include "tools/kprdata_command_line.h"
#include "tools/kprdata_drawing.h"

namespace kpr::kprdata {
namespace {

// A date given as YYYY-MM-DD.
QDate ReportDate(const std::string& text, const char* option) {
  // QDate::fromString gives an invalid date both when the text does not match the pattern and when
  // it names no real day, and either way the option is refused.
  const QDate d = QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
  if (!d.isValid()) throw ReportError(std::string(option) + " needs a date YYYY-MM-DD, not '" + text + "'");
  return d;
}

// --folders all|N[,N...]: as if those folders were chosen in the folder
// window (all: All, then Run), so in folder-number order.
std::vector<int> ReportFolders(DataStore& store, const std::string& option) {
  const std::vector<int> existing = FolderNumbers(store);
  // Refused even when folder numbers are given, because there is no folder to choose.
  if (existing.empty()) throw ReportError("Create folders before running reports");
  if (option == "all") return existing;
  std::vector<int> chosen;
  // Each part is trimmed and must be a number and an existing folder. An empty part, as in "1,",
  // fails toInt and is refused.
  for (const QString& part : QString::fromStdString(option).split(',')) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (!ok) throw ReportError("--folders needs all or folder numbers, not '" + option + "'");
    if (std::find(existing.begin(), existing.end(), n) == existing.end()) {
      throw ReportError("no folder " + std::to_string(n));
    }
    chosen.push_back(n);
  }
  std::vector<int> out;
  // The result follows the books' order, not the option's, and each folder appears once. With
  // folders 1, 2 and 3, "3, 1, 1" gives 1 then 3.
  for (int n : existing) {
    if (std::find(chosen.begin(), chosen.end(), n) != chosen.end()) out.push_back(n);
  }
  return out;
}

}  // namespace

// kprdata report DIR chart-of-accounts --chart income|expense --format
// txt|tsv|pdf [--out FILE]: the bytes the viewer's export writes, or the pages
// its Print writes to a PDF file when no printer is installed.
int ReportCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw ReportError("report needs DIR and a report name");
  const std::string name = args[2];
  const bool chart_report = name == "chart-of-accounts";
  const bool summary = name == "income-summary" || name == "expense-summary";
  const bool detail = name == "income-detail" || name == "expense-detail";
  const bool ledger = name == "general-ledger";
  const bool profit = name == "weekly-profit" || name == "monthly-profit";
  if (!chart_report && !summary && !detail && !ledger && !profit) {
    throw ReportError("unknown report '" + name + "'");
  }
  std::map<std::string, std::string> o;
  try {
    // A malformed option list is recast as ReportError, so it exits with 2 and the usage.
    o = Options(args, 3);
  } catch (const UsageError& e) {
    throw ReportError(e.what());
  }
  // Each option must suit the report: format and out suit all, chart only chart-of-accounts, from,
  // through and folders the dated reports, and account only the details. --account on
  // income-summary is refused.
  for (const auto& [k, v] : o) {
    const bool known = k == "format" || k == "out" || (chart_report && k == "chart") ||
                       ((summary || detail || ledger || profit) &&
                        (k == "from" || k == "through" || k == "folders")) ||
                       (detail && k == "account");
    if (!known) throw ReportError("unknown option --" + k + " for " + name);
  }
  const std::string chart = o.count("chart") ? o.at("chart") : "";
  // A missing --format is empty and is refused below, so every report needs one.
  const std::string format = o.count("format") ? o.at("format") : "";
  if (chart_report && chart != "income" && chart != "expense") {
    throw ReportError("--chart must be income or expense");
  }
  const bool chart_file = format == "png" || format == "svg";
  // png and svg are accepted only for the two profit reports.
  if (format != "txt" && format != "tsv" && format != "pdf" && !(profit && chart_file)) {
    throw ReportError(profit ? "--format must be txt, tsv, pdf, png or svg"
                             : "--format must be txt, tsv or pdf");
  }
  // Files that are drawn need a name. txt and tsv go to standard output without one.
  if ((format == "pdf" || chart_file) && !o.count("out")) {
    throw ReportError("--format " + format + " needs --out FILE");
  }
  // Checked before opening, so a directory missing its tables gets this message instead of one
  // from opening.
  if (!store.DataFilesPresent()) {
    throw ReportError(store.directory() + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, "
                      "FOLDER.dbf, INC5.dbf, ACCI.dbf) are not all there");
  }
  // Read-only books that would need mending first are refused; elsewhere
  // they are mended as the program's start mends them (said on stderr, as
  // standard output is the report's).
  BookOpening how;
  how.refuse_unmended_read_only = true;
  OpenTheBooks(store, how, stderr);
  // The settings are loaded into the store before the tables are closed, so store.Settings() holds
  // them for ReportPages.
  store.OpenSettings();
  store.UseSettings(store.LoadSettings());
  store.CloseAll();
  const ReportPages pages(store.Settings());
  // Text goes out line by line as the report is made, so the whole report
  // is never held: to standard output, or to the file under a temporary
  // name, renamed over it only when whole (opened with the first piece, so
  // a report without data leaves no file).
  const bool text_out = format == "txt" || format == "tsv";
  const QString out = o.count("out") ? QString::fromStdString(o.at("out")) : QString();
  // Made even when out is empty, but it is opened only by the writer below, on the first piece of
  // text.
  QSaveFile file(out);
  bool file_refused = false;
  std::unique_ptr<ExportStream> stream;
  if (text_out) {
    const ExportLayout layout = format == "txt" ? ExportLayout::kText : ExportLayout::kTabs;
    // The writer returns whether every byte of the piece went out. Any false makes the stream's
    // Flush report failure.
    stream = std::make_unique<ExportStream>(layout, [&](const char* data, size_t size) {
      if (out.isEmpty()) return std::fwrite(data, 1, size, stdout) == size;
      // After one failed open, file_refused stays set, so later pieces fail at once without trying
      // to open again.
      if (!file.isOpen() && (file_refused || !file.open(QIODevice::WriteOnly))) {
        file_refused = true;
        return false;
      }
      return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
  }
  // pdf, png and svg runs have no stream, so their sink is null.
  const ReportLineSink sink = stream != nullptr ? stream->sink() : nullptr;
  std::unique_ptr<ReportDocument> doc;
  ProfitPeriods periods;
  if (chart_report) {
    doc = BuildChartOfAccountsDocument(store, chart == "income", pages.LinesPerPage(), sink);
  } else {
    // The program's start-up range unless given: this month.
    const QDate today = Clock::Today();
    const QDate from = o.count("from") ? ReportDate(o.at("from"), "--from")
                                       : QDate(today.year(), today.month(), 1);
    const QDate through = o.count("through") ? ReportDate(o.at("through"), "--through")
                                             : from.addMonths(1).addDays(-1);
    // A range of a single day, from equal to through, is allowed.
    if (from > through) throw ReportError("--from is after --through");
    const std::vector<int> folders = ReportFolders(store, o.count("folders") ? o.at("folders") : "all");
    if (profit) {
      doc = BuildProfitDocument(store, name == "weekly-profit", folders, from, through,
                                pages.LinesPerPage(), &periods, sink);
    } else if (ledger) {
      doc = BuildGeneralLedgerDocument(store, folders, from, through, pages.LinesPerPage(), sink);
    } else if (summary) {
      doc = BuildSummaryDocument(store, name == "income-summary", folders, from, through,
                                 pages.LinesPerPage(), sink);
    } else {
      std::optional<int> account;
      if (o.count("account")) {
        bool ok = false;
        // Only a number is checked here. An account the books lack is left to
        // BuildDetailDocument's status.
        account = QString::fromStdString(o.at("account")).toInt(&ok);
        if (!ok) throw ReportError("--account needs an account number, not '" + o.at("account") + "'");
      }
      Status s = BuildDetailDocument(store, name == "income-detail", folders, from, through, account,
                                     pages.LinesPerPage(), &doc, sink);
      if (!s.ok()) throw ReportError(s.message());
    }
  }
  // main turns NoData into "Report contains no data." and status 1.
  if (doc->Empty()) throw NoData{};
  if (chart_file) {
    // periods was filled by BuildProfitDocument, the only builder given it; a chart file is
    // accepted only for profit reports.
    if (!pages.SaveProfitChart(periods, format == "png", out)) {
      throw Failure("Unable to save to: " + o.at("out"));
    }
    return 0;
  }
  if (format == "pdf") {
    if (!pages.PrintToPdf(*doc, out)) throw Failure("Unable to save to: " + o.at("out"));
    return 0;
  }
  // Flush sends what the stream still holds. written is false when any piece failed, at any point.
  const bool written = stream->Flush();
  // Standard output succeeds only when every piece was written and fflush succeeds.
  if (out.isEmpty()) return written && std::fflush(stdout) == 0 ? 0 : 1;
  // The file could not be opened, so nothing was written under its name.
  if (file_refused) {
    store.ui().Inform("Unable to save to: " + out);
    return 1;
  }
  // commit renames the temporary file over out. Without a commit, QSaveFile discards the
  // temporary, so a failed write leaves any earlier file as it was.
  if (!written || !file.commit()) {
    store.ui().Message(UiServices::Kind::kError, UiServices::Buttons::kOk,
                       "I/O error writing " + out + ": " + file.errorString());
    return 1;
  }
  return 0;
}

}  // namespace kpr::kprdata
