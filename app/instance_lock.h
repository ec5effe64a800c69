// Keeps a second copy of the program, or a writing kprdata command, off the
// same data directory: the directory itself is locked for the run. The lock
// creates no file and is released by the system when the process ends, a
// crash included.
#pragma once

#include <QString>
#include <memory>

#include "engine/file.h"

namespace kpr {

class InstanceLock {
 public:
  // False when another program holds the directory (or it cannot be opened).
  bool Acquire(const QString& directory);

 private:
  std::unique_ptr<FileLock> lock_;
};

}  // namespace kpr
