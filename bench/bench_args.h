// What every benchmark main reads from its command line and its machine.
#pragma once

#include <cstdint>
#include <string>

namespace kpr::bench {

struct DataSize;

// A count given on the command line: decimal digits only, no sign.
bool ParseCount(const char* text, uint64_t* out);

// Reads the options as pairs of name and value: --incomes N and
// --expenses N into *size, and --data DIR into *data unless data is null.
// False for anything else or a value that does not read.
bool ParseSizeAndData(int argc, char** argv, DataSize* size, std::string* data);

// The load averages of /proc/loadavg ("1.20 0.80 0.50"), "unknown" when
// they cannot be read: the machine may be shared, and times are read
// beside them.
std::string LoadAverage();

// The build type the benchmark was compiled with ("Release").
std::string BuildType();

}  // namespace kpr::bench
