// kprdata export: the books as CSV or as an hledger, ledger or beancount
// journal, for an accountant's tools.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

// args: export DIR --format csv|hledger|ledger|beancount [--from] [--through]
// [--folders all|N[,N...]] [--commodity CODE] [--out FILE]. Checks its
// options before it opens the books, for reading only. Without --out the
// export goes to standard output. A bad request throws BadInput (exit 2).
int ExportCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
