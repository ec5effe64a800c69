/*
 * Holds the argument reading and error mapping that the kprdata commands share. Options reads
 * strict --name value pairs and Number parses one of them, both reporting UsageError. ReadOptions,
 * WholeNumber and DateOption report BadInput instead, and ReadOptions also accepts value-less
 * flags and refuses repeats. Check and OpenTheBooks turn a failed Status into a Failure, and
 * OpenTheBooks adds its own advice for a held lock or a needed repair.
 */
#include "tools/kprdata_command_line.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kpr::kprdata {

void Check(const Status& s) {
  if (!s.ok()) throw Failure(s.message());
}

std::map<std::string, std::string> Options(const std::vector<std::string>& args, size_t from) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < args.size(); i += 2) {
    // Arguments are taken in pairs: with args {cmd, dir, "--a", "1", "--b"} and from = 2, i = 2
    // stores a = "1", then i = 4 finds "--b" with no value and throws.
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) {
      throw UsageError("unexpected argument '" + args[i] + "'");
    }
    out[args[i].substr(2)] = args[i + 1];
  }
  return out;
}

uint64_t Number(const std::map<std::string, std::string>& o, const char* name, uint64_t dflt) {
  auto it = o.find(name);
  if (it == o.end()) return dflt;
  char* end = nullptr;
  // end must reach the terminating null, so "10x" is refused; the empty check is needed because
  // for "" end already sits on the null.
  const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
  if (it->second.empty() || *end != '\0') {
    throw UsageError("--" + std::string(name) + " needs a whole number, not '" + it->second + "'");
  }
  return v;
}

Given ReadOptions(const std::vector<std::string>& args, size_t from,
                  std::initializer_list<const char*> valued, std::initializer_list<const char*> flags) {
  Given g;
  auto known = [](std::initializer_list<const char*> list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const char* n) { return name == n; });
  };
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) throw BadInput("unexpected '" + a + "'");
    const std::string name = a.substr(2);
    // The name is checked against both sets, so a flag or a value option given twice is refused
    // before its kind is looked up.
    if (g.values.count(name) || g.flags.count(name)) throw BadInput("--" + name + " is given twice");
    if (known(flags, name)) {
      g.flags.insert(name);
    } else if (known(valued, name)) {
      if (i + 1 >= args.size()) throw BadInput("--" + name + " needs a value");
      // ++i consumes the value, and the loop's own ++i then moves on to the next option.
      g.values[name] = args[++i];
    } else {
      throw BadInput("unknown option --" + name);
    }
  }
  return g;
}

int WholeNumber(const Given& g, const char* name, int low, int high) {
  bool ok = false;
  // toInt fails on text that is not a whole number, so "abc" and "1.5" are refused with the same
  // message as an out-of-range value.
  const int n = g.Text(name).toInt(&ok);
  if (!ok || n < low || n > high) {
    throw BadInput(std::string("--") + name + " needs a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + ", not '" + g.values.at(name) + "'");
  }
  return n;
}

OpenedBooks OpenTheBooks(DataStore& store, const BookOpening& how, std::FILE* say) {
  OpenedBooks opened;
  const Status s = OpenBooks(store, how, &opened);
  if (opened.failed == BookStep::kLock) {
    throw Failure(s.message() + " (TARN Ledgerline or kprdata); nothing was changed");
  }
  if (opened.failed == BookStep::kRepairNeeded) {
    throw Failure(s.message() + "; copy the data directory to a place that can be written (or "
                                "run kprdata check --repair there)");
  }
  Check(s);
  // The note on a completed replacement, then the one on a rollback, each printed only when set.
  for (const std::string* done : {&opened.replaced, &opened.rolled_back}) {
    if (!done->empty()) std::fprintf(say, "%s\n", done->c_str());
  }
  return opened;
}

QDate DateOption(const std::map<std::string, std::string>& o, const char* name) {
  // The text must match the pattern exactly, and a day that does not exist, such as month 13, also
  // gives an invalid date.
  const QDate d = QDate::fromString(QString::fromStdString(o.at(name)), "yyyy-MM-dd");
  if (!d.isValid()) throw BadInput(std::string("--") + name + " needs a date YYYY-MM-DD, not '" + o.at(name) + "'");
  return d;
}

}  // namespace kpr::kprdata
