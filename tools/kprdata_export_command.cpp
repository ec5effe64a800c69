/*
 * Runs the export command. It reads and checks the format, date range, folder list, output file
 * and commodity options, and refuses when any data table is absent. It then opens the books for
 * reading and checks every chosen folder against the live folder records. Income and expense
 * records are exported either to the --out file or to standard output. Notes go to stderr, and the
 * count summary is printed only when a file was written.
 */
#include "tools/kprdata_export_command.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <cstdio>

#include "data/data_store.h"
#include "export/books_export.h"
#include "tools/kprdata_command_line.h"

namespace kpr::kprdata {
namespace {

std::vector<int> ExportFolders(const std::string& option) {
  std::vector<int> chosen;
  // "all" gives an empty list, the same as giving no --folders.
  if (option == "all") return chosen;
  // "3, 7" gives {3, 7}; each part is trimmed, and any zero, negative, empty or non-numeric part
  // refuses the whole option.
  for (const QString& part : QString::fromStdString(option).split(',')) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (!ok || n <= 0) throw BadInput("--folders needs all or folder numbers, not '" + option + "'");
    chosen.push_back(n);
  }
  return chosen;
}

// A currency as beancount writes one: capitals first and last, between
// them capitals, digits and ' . _ -, at most 24 in all.
bool ValidCommodity(const std::string& c) {
  if (c.empty() || c.size() > 24) return false;
  auto capital = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  // The last character may also be a digit, so "USD" and "X2" pass while "usd" and "US-" fail.
  if (!capital(c.front()) || !(capital(c.back()) || (c.back() >= '0' && c.back() <= '9'))) return false;
  return std::all_of(c.begin(), c.end(), [&](char ch) {
    return capital(ch) || (ch >= '0' && ch <= '9') || ch == '\'' || ch == '.' || ch == '_' || ch == '-';
  });
}

}  // namespace

int ExportCommand(DataStore& store, const std::vector<std::string>& args) {
  std::map<std::string, std::string> o;
  try {
    o = Options(args, 2);
  } catch (const UsageError& e) {
    throw BadInput(e.what());
  }
  for (const auto& [k, v] : o) {
    if (k != "format" && k != "from" && k != "through" && k != "folders" && k != "out" &&
        k != "commodity") {
      throw BadInput("unknown option --" + k + " for export");
    }
  }
  BooksExportRequest request;
  const std::string format = o.count("format") ? o.at("format") : "";
  const std::optional<BooksFormat> named = BooksFormatNamed(format);
  if (!named) throw BadInput("--format must be csv, hledger, ledger or beancount");
  request.format = *named;
  if (o.count("from")) request.from = DateOption(o, "from");
  if (o.count("through")) request.through = DateOption(o, "through");
  // An absent end stays an invalid date, so the order is checked only when both ends are given.
  if (request.from.isValid() && request.through.isValid() && request.from > request.through) {
    throw BadInput("--from " + o.at("from") + " is after --through " + o.at("through"));
  }
  if (o.count("folders")) request.folders = ExportFolders(o.at("folders"));
  if (o.count("commodity")) {
    request.commodity = o.at("commodity");
    if (!ValidCommodity(request.commodity)) {
      throw BadInput("--commodity needs a currency code such as USD, not '" + request.commodity + "'");
    }
  }
  if (!store.DataFilesPresent()) {
    throw Failure(store.directory() + ": the data tables (KPR1.dbf, ACC.dbf, EXP5.dbf, "
                  "FOLDER.dbf, INC5.dbf, ACCI.dbf) are not all there");
  }
  // Reading only; books that would need mending in a read-only directory
  // are refused, as for a report (what is mended is said on stderr:
  // standard output may be the export).
  BookOpening how;
  how.refuse_unmended_read_only = true;
  OpenTheBooks(store, how, stderr);
  store.OpenFolders();
  std::vector<int> existing;
  RecordTable folders = store.folders();
  // Only live folder records are collected, so a deleted folder counts as missing.
  Check(folders.ScanLive([&](const ScannedRecord& r) {
    existing.push_back(static_cast<int>(r.Long(store.fol_f().FolNo)));
  }));
  for (int n : request.folders) {
    if (std::find(existing.begin(), existing.end(), n) == existing.end()) {
      // The books are already open, so the tables are closed before the refusal is thrown.
      store.CloseAll();
      throw BadInput("no folder " + std::to_string(n));
    }
  }
  store.OpenIncomes();
  store.OpenExpenses();
  store.OpenIncomeAccounts();
  store.OpenExpenseAccounts();
  BooksExportResult result;
  Status s;
  if (o.count("out")) {
    s = ExportBooksToFile(store, request, o.at("out"), &result);
  } else {
    s = ExportBooks(store, request, [](std::string_view bytes) {
      // A short write becomes an IOError, so output that could not be written is reported instead
      // of ending quietly.
      if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        return Status::IOError("standard output: cannot be written");
      }
      return Status::OK();
    }, &result);
    // fflush catches a failure to write data still buffered after the last fwrite.
    if (s.ok() && std::fflush(stdout) != 0) s = Status::IOError("standard output: cannot be written");
  }
  // Closed before Check, so a failed export does not leave tables open.
  store.CloseAll();
  Check(s);
  if (result.undated > 0) {
    std::fprintf(stderr, "kprdata: %ld records without a valid date left out\n", result.undated);
  }
  if (o.count("out")) {
    std::printf("%ld income and %ld expense records exported to %s\n", result.incomes,
                result.expenses, o.at("out").c_str());
  }
  return 0;
}

}  // namespace kpr::kprdata
