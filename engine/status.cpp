/*
 * Turns a Status into text for display.
 */
#include "engine/status.h"

namespace kpr {

// OK gives just "OK" and drops any message; other codes put their name first, as "Busy: " plus the
// message.
std::string Status::ToString() const {
  const char* name = "OK";
  switch (code_) {
    case Code::kOk: return name;
    case Code::kNotFound: name = "Not found: "; break;
    case Code::kCorruption: name = "Corruption: "; break;
    case Code::kIOError: name = "IO error: "; break;
    case Code::kInvalidArgument: name = "Invalid argument: "; break;
    case Code::kBusy: name = "Busy: "; break;
  }
  return name + message_;
}

}  // namespace kpr
