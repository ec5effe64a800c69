// The tests' name for the engine's forwarding file system.
#pragma once

#include "engine/forwarding_file_system.h"

namespace kpr::testing {

using kpr::ForwardingFileSystem;

}  // namespace kpr::testing
