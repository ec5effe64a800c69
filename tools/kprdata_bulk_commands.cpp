/*
 * Runs the bulk changes from the command line. Each command reads its --name value options through
 * BulkOptions, which allows and requires exactly the listed names. It converts them with
 * BulkNumber, BulkRate and DateOption and applies the same refusal checks as the interactive code.
 * Rate-change and import-payments also confirm that the referenced account or folder exists among
 * live records. The bulk routine then runs on the store and a count is printed. Refused input is
 * raised as BadInput, and a failed status becomes a Failure through Check.
 */
#include "tools/kprdata_bulk_commands.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <system_error>

#include "bulk/archive_change.h"
#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "bulk/rate_change.h"
#include "data/data_store.h"
#include "tools/kprdata_command_line.h"

namespace kpr::kprdata {
namespace {

// The options of a bulk change: only these, each once.
std::map<std::string, std::string> BulkOptions(const std::vector<std::string>& args, size_t from,
                                               std::initializer_list<const char*> known) {
  std::map<std::string, std::string> o;
  try {
    // A malformed pair from Options becomes BadInput, so it gets the bulk changes' exit status
    // instead of the usage text.
    o = Options(args, from);
  } catch (const UsageError& e) {
    throw BadInput(e.what());
  }
  // Unknown names are refused here and missing ones in the loop below, so every listed option is
  // both allowed and required.
  for (const auto& [k, v] : o) {
    if (std::find_if(known.begin(), known.end(), [&](const char* n) { return k == n; }) == known.end()) {
      throw BadInput("unknown option --" + k);
    }
  }
  for (const char* n : known) {
    if (!o.count(n)) throw BadInput(std::string("--") + n + " is needed");
  }
  return o;
}

// The whole of the option's text read as a T (a '.' for the decimal point,
// whatever the locale says); refused, naming what it should be, otherwise.
template <typename T>
T BulkParsed(const std::map<std::string, std::string>& o, const char* name, const char* wanted) {
  const std::string& v = o.at(name);
  T value{};
  // from_chars ignores the locale, so "0.35" reads the same everywhere; the parse must consume the
  // whole text, so "12abc" or " 12" is refused.
  const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
    throw BadInput(std::string("--") + name + " needs " + wanted + ", not '" + v + "'");
  }
  return value;
}

int BulkNumber(const std::map<std::string, std::string>& o, const char* name) {
  return BulkParsed<int>(o, name, "a whole number");
}

double BulkRate(const std::map<std::string, std::string>& o, const char* name) {
  return BulkParsed<double>(o, name, "a rate such as 0.3500");
}

// Whether the open table (in number order) holds a live record numbered n.
bool HasNumber(RecordTable table, int n) {
  // The number order is set before seeking, so SeekNumber finds the record by its number key; a
  // failed seek status throws through Check.
  table.UseOrder(Order::kByNumber);
  const Moved found = table.SeekNumber(n);
  Check(found.status);
  return found.OnRecord();
}

}  // namespace

int RateChangeCommand(DataStore& store, const std::vector<std::string>& args) {
  const auto o = BulkOptions(args, 2, {"account", "from", "through", "old", "new"});
  RateChangeRequest r;
  r.account = BulkNumber(o, "account");
  r.from = DateOption(o, "from");
  r.through = DateOption(o, "through");
  r.old_rate = BulkRate(o, "old");
  r.new_rate = BulkRate(o, "new");
  // CheckRateChange returns a refusal text when the request is not acceptable; that text becomes
  // the BadInput message.
  if (auto refusal = CheckRateChange(r)) throw BadInput(refusal->toStdString());
  store.OpenExpenseAccounts();
  // The account is checked before the expense table is opened or any record is changed.
  if (!HasNumber(store.expense_accounts(), r.account)) {
    throw BadInput("no expense account " + std::to_string(r.account));
  }
  store.OpenExpenses();
  long changed = 0;
  Status s = ApplyRateChange(store, r, &changed);
  // CloseAll comes before Check, so the tables are closed even when the change failed and Check
  // throws.
  store.CloseAll();
  Check(s);
  std::printf("%ld expense records changed\n", changed);
  return 0;
}

int ImportPaymentsCommand(DataStore& store, const std::vector<std::string>& args) {
  // The payment file is the positional args[2], so the options start at index 3.
  if (args.size() < 3) throw BadInput("import-payments needs DIR and PMTFILE");
  const auto o = BulkOptions(args, 3, {"account", "folder", "from", "through"});
  PaymentImportRequest r;
  r.payment_file = args[2];
  r.account = BulkNumber(o, "account");
  r.folder = BulkNumber(o, "folder");
  r.from = DateOption(o, "from");
  r.through = DateOption(o, "through");
  // A reversed range is refused before any table is opened.
  if (r.from > r.through) throw BadInput("Beginning date must be on or before end date.");
  store.OpenIncomes();
  store.OpenFolders();
  store.OpenIncomeAccounts();
  if (!HasNumber(store.income_accounts(), r.account)) {
    throw BadInput("no income account " + std::to_string(r.account));
  }
  if (!HasNumber(store.folders(), r.folder)) throw BadInput("no folder " + std::to_string(r.folder));
  PaymentImportResult result;
  Status s = ImportPayments(store, r, &result);
  store.CloseAll();
  // Not-found and I/O statuses mean the file could not be opened, and corruption means it was read
  // but not accepted; each gets its own message, and any other failure goes through Check.
  if (s.IsNotFound() || s.IsIOError()) throw Failure("Unable to Open " + r.payment_file + " (" + s.message() + ")");
  if (s.IsCorruption()) {
    throw Failure(r.payment_file + " is not a valid VANTO Payment file. (" + s.message() + ")");
  }
  Check(s);
  std::printf("%ld income records of an earlier import removed, %ld payments imported\n",
              result.removed, result.imported);
  if (result.undated > 0) std::printf("%ld payments without a date were not imported\n", result.undated);
  if (result.deleted > 0) std::printf("%ld deleted payments were not imported\n", result.deleted);
  return 0;
}

int ArchiveCommand(DataStore& store, const std::vector<std::string>& args, bool archive) {
  const auto o = BulkOptions(args, 2, {"from", "through"});
  const QDate from = DateOption(o, "from"), through = DateOption(o, "through");
  if (auto refusal = CheckArchiveRange(from, through)) throw BadInput(refusal->toStdString());
  long marked = 0;
  // A failed marking throws here, so the count is printed only after a successful change.
  Check(MarkArchive(store, archive, from, through, &marked));
  std::printf("%ld records %s\n", marked, archive ? "archived" : "de-archived");
  return 0;
}

int UndoCommand(DataStore& store, const std::vector<std::string>& args) {
  // --yes is accepted only as the third and last argument; any other extra argument is refused.
  const bool yes = args.size() == 3 && args[2] == "--yes";
  if (args.size() != 2 && !yes) throw BadInput("undo takes DIR and --yes");
  const std::optional<UndoableChange> change = LastBulkChange(store);
  if (!change) throw Failure("There is no bulk change to undo");
  std::printf("%s\n", UndoQuestion(*change).toUtf8().constData());
  if (!yes) {
    std::printf("Undo? [y/N] ");
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    // Only "y", "Y" or "yes" confirm; an empty line or end of input leaves the books unchanged,
    // with exit status 1.
    if (answer != "y" && answer != "Y" && answer != "yes") {
      std::printf("Nothing was undone\n");
      return 1;
    }
  }
  long restored = 0;
  Check(UndoLastBulkChange(store, &restored));
  std::printf("%ld records put back\n", restored);
  return 0;
}

}  // namespace kpr::kprdata
