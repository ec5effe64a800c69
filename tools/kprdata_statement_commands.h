// The kprdata commands of the bank statement import: import-statement
// (the preview as TSV on standard output, then the import unless
// --dry-run) and rules (list, add, remove). args is the whole command line
// (args[0] the command, args[1] the directory). Refused input throws
// BadInput (exit status 2), with nothing changed.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

int ImportStatementCommand(DataStore& store, const std::vector<std::string>& args);
int RulesCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
