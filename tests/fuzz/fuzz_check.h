// What the fuzz targets check beyond the sanitizers. A broken promise ends
// the run as a crash does, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/status.h"

namespace kpr::fuzz {

inline void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// A damaged file is reported, never worked on blindly: OK, or Corruption
// whose message names the file.
inline void RequireOkOrDamage(const Status& s, const std::string& file, const char* call) {
  if (s.ok()) return;
  Require(s.IsCorruption(), std::string(call) + " gave " + s.ToString());
  Require(s.message().find(file) != std::string::npos,
          std::string(call) + ": the message does not name " + file + ": " + s.message());
}

}  // namespace kpr::fuzz
