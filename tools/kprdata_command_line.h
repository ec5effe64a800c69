// What the kprdata commands share: the errors whose kind sets the exit
// status (main() maps them), the reading of --name value options, and the
// opening of the books before a data directory is read or changed.
#pragma once

#include <QDate>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <QString>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/status.h"
#include "maint/book_opening.h"

namespace kpr {

class DataStore;

namespace kprdata {

// A failure the user must read: printed, exit status 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A wrong command line: the usage is shown too, exit status 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A report that cannot run as asked (bad option, no tables): the usage is
// shown too, exit status 2.
struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Input a bulk change or a maintenance command refuses (unknown account or
// folder, bad date or rate, a reversed range, a missing backup): exit
// status 2.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A report without lines: exit status 1.
struct NoData {};

// Throws Failure with the status's message unless it is ok.
void Check(const Status& s);

// The --name value pairs of args from index `from` on, keyed by name
// without the dashes (a repeated name keeps its last value). Anything that
// is not such a pair is a UsageError.
std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from);

// The whole number given for --name, dflt when it is not given; UsageError
// when it is not a whole number.
uint64_t Number(const std::map<std::string, std::string>& o, const char* name, uint64_t dflt);

// --name value options and --flag switches, each known and given once
// (ReadOptions). Whatever is not is BadInput, naming the option.
struct Given {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool Has(const char* name) const { return values.count(name) != 0; }
  QString Text(const char* name) const { return QString::fromStdString(values.at(name)); }
};
Given ReadOptions(const std::vector<std::string>& args, size_t from,
                  std::initializer_list<const char*> valued, std::initializer_list<const char*> flags);

// The whole number given for --name, from low to high; BadInput otherwise.
int WholeNumber(const Given& g, const char* name, int low, int high);

// The date given as YYYY-MM-DD for --name; BadInput naming the option and
// the text when it is none. REQUIRES: o holds name.
QDate DateOption(const std::map<std::string, std::string>& o, const char* name);

// Opens the books as `how` asks (OpenBooks) and says on `say` what was
// mended: an unfinished replacement completed, a bulk change rolled back.
// Failure when they cannot be opened, naming the directory or file: the
// lock held elsewhere, a read-only directory for a command that writes or
// for books that would need mending first.
OpenedBooks OpenTheBooks(DataStore& store, const BookOpening& how, std::FILE* say);

}  // namespace kprdata
}  // namespace kpr
