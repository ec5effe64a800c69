// The Find window's results as a file: tab-separated (as `kprdata find`
// prints them) or as plain text in columns, like a report, with the count
// and the totals at the end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/found_records.h"

namespace kpr {

enum class FoundLayout { kText, kTabs };

// Writes the rows in their current order through `write`, a piece at a
// time; a failure of `write` stops it and is returned.
[[nodiscard]] Status WriteFoundRecords(const FoundRecords& found, FoundLayout layout,
                                       const std::function<Status(std::string_view)>& write);

// The count and totals as the window's status line says them:
// "3 found: income 1,200.00, expenses -45.50, net 1,154.50", the count
// grouped as the amounts are.
std::string FoundSummary(const FoundTotals& totals);

}  // namespace kpr
