/*
 * Command-line and machine readings shared by the benchmark mains: counts and option pairs, the
 * load averages and the compiled build type.
 */
#include "bench/bench_args.h"

#include "bench/engine_steps.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace kpr::bench {

bool ParseCount(const char* text, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // Rejects empty text, trailing characters, overflow (errno set) and a leading '-', which
  // strtoull would otherwise wrap into a huge value.
  if (*text == '\0' || *end != '\0' || errno != 0 || text[0] == '-') return false;
  *out = v;
  return true;
}

bool ParseSizeAndData(int argc, char** argv, DataSize* size, std::string* data) {
  for (int i = 1; i < argc; i += 2) {
    // A name without a value after it ends the parse with false.
    if (i + 1 >= argc) return false;
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    uint64_t n = 0;
    const bool number = ParseCount(value.c_str(), &n);
    if (name == "--incomes" && number) {
      size->incomes = n;
    } else if (name == "--expenses" && number) {
      size->expenses = n;
    } else if (name == "--data" && data != nullptr && !value.empty()) {
      *data = value;
    } else {
      return false;
    }
  }
  return true;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  // The stream tests false if any of the three reads failed.
  return in ? one + " " + five + " " + fifteen : "unknown";
}

std::string BuildType() {
  // KPR_BUILD_TYPE is a macro the build defines. When it is empty, "unspecified" is returned.
  const std::string type = KPR_BUILD_TYPE;
  return type.empty() ? "unspecified" : type;
}

}  // namespace kpr::bench
