// What every benchmark main reads from its command line and its machine.
#pragma once

#include <cstdint>
#include <string>

namespace kpr::bench {

// A count given on the command line: decimal digits only, no sign.
bool ParseCount(const char* text, uint64_t* out);

// The load averages of /proc/loadavg ("1.20 0.80 0.50"), "unknown" when
// they cannot be read: the machine may be shared, and times are read
// beside them.
std::string LoadAverage();

// The build type the benchmark was compiled with ("Release").
std::string BuildType();

}  // namespace kpr::bench
