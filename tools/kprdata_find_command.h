// kprdata find DIR: the search of the Find window (data/record_search.h)
// with its criteria as options, the records found as TSV on standard
// output in date order. args is the whole command line (args[0] "find",
// args[1] the directory). The options are checked before the books are
// opened: bad input throws BadInput (exit status 2). Returns 0 when
// records were found, 1 when none was.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

int FindCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
