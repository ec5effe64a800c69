/*
 * Runs the Find window's search from the command line. CriteriaOf turns the options into
 * FindCriteria and throws BadInput on any value that it or CheckCriteria refuses, all before the
 * books are opened. Only then does FindCommand open the books, run RecordSearch, sort the records
 * by date and print a TSV heading and one line per record.
 */
#include "tools/kprdata_find_command.h"

#include <cstdio>

#include "data/data_store.h"
#include "data/record_search.h"
#include "statement/statement_values.h"
#include "tools/kprdata_command_line.h"

namespace kpr::kprdata {
namespace {

// Amounts are always read with a point as the decimal mark. A refusal quotes the option's raw
// text.
Money GivenAmount(const Given& g, const char* name) {
  Money m;
  if (!ParseStatementAmount(g.Text(name), DecimalMark::kPoint, &m)) {
    throw BadInput(std::string("--") + name + " needs an amount such as 49.99, not '" + g.values.at(name) + "'");
  }
  return m;
}

FindCriteria CriteriaOf(const Given& g) {
  FindCriteria c;
  if (g.Has("text")) c.text = g.Text("text");
  // The clash is refused before any amount is parsed, so it is reported even when an amount is
  // also malformed.
  if (g.Has("amount") && (g.Has("min") || g.Has("max"))) {
    throw BadInput("--amount is one amount: give it or --min and --max, not both");
  }
  if (g.Has("amount")) c.SetAmount(GivenAmount(g, "amount"));
  if (g.Has("min")) c.min_amount = GivenAmount(g, "min");
  if (g.Has("max")) c.max_amount = GivenAmount(g, "max");
  if (g.Has("from")) c.from = DateOption(g.values, "from");
  if (g.Has("through")) c.through = DateOption(g.values, "through");
  // Accounts run 1 to 9999, folders 0 to 9999 and check numbers 1 to 99999999. WholeNumber refuses
  // values outside those ranges.
  if (g.Has("account")) c.account = WholeNumber(g, "account", 1, 9999);
  if (g.Has("folder")) c.folder = WholeNumber(g, "folder", 0, 9999);
  if (g.Has("check")) c.check = WholeNumber(g, "check", 1, 99999999);
  if (g.Has("kind")) {
    const std::string& kind = g.values.at("kind");
    if (kind == "income") {
      c.kinds = FindKinds::kIncomes;
    } else if (kind == "expense") {
      c.kinds = FindKinds::kExpenses;
    } else if (kind != "both") {
      throw BadInput("--kind needs income, expense or both, not '" + kind + "'");
    }
  }
  c.archived = g.flags.count("archived") != 0;
  // The finished criteria are checked as a whole, and CheckCriteria's message becomes the BadInput
  // text.
  const Status valid = CheckCriteria(c);
  if (!valid.ok()) throw BadInput(valid.message());
  return c;
}

}  // namespace

int FindCommand(DataStore& store, const std::vector<std::string>& args) {
  const FindCriteria criteria = CriteriaOf(ReadOptions(
      args, 2, {"text", "amount", "min", "max", "from", "through", "account", "folder", "check", "kind"},
      {"archived"}));
  // Books that would need mending first are mended as the program's start
  // mends them, or refused where they cannot be (said on stderr: standard
  // output is the records').
  BookOpening how;
  how.refuse_unmended_read_only = true;
  OpenTheBooks(store, how, stderr);
  FoundRecords found;
  Check(RecordSearch(store).Run(criteria, nullptr, &found));
  found.Sort(FoundColumn::kDate, false);
  std::printf("%s\n", FoundRecords::TsvHeading().c_str());
  for (size_t row = 0; row < found.size(); ++row) std::printf("%s\n", found.TsvLine(row).c_str());
  // The heading is printed even when nothing is found. The status of 1 lets a script tell an empty
  // search from a hit.
  return found.empty() ? 1 : 0;
}

}  // namespace kpr::kprdata
