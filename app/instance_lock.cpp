/*
 * Locks the data directory once and holds the lock as long as this object lives.
 */
#include "app/instance_lock.h"

namespace kpr {

bool InstanceLock::Acquire(const QString& directory) {
  if (lock_) return true;
  return FileSystem::Default()->LockDirectory(directory.toStdString(), &lock_).ok();
}

}  // namespace kpr
