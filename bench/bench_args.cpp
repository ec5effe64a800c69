#include "bench/bench_args.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace kpr::bench {

bool ParseCount(const char* text, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || text[0] == '-') return false;
  *out = v;
  return true;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return in ? one + " " + five + " " + fifteen : "unknown";
}

std::string BuildType() {
  const std::string type = KPR_BUILD_TYPE;
  return type.empty() ? "unspecified" : type;
}

}  // namespace kpr::bench
