/*
 * Records each entry of one directory under its name, with its bytes (regular files only) and its
 * modification time, for before-and-after comparison.
 */
#include "tests/support/dir_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/file.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {

DirSnapshot SnapshotDir(const std::string& dir) {
  DirSnapshot out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    FileState& f = out[entry.path().filename().string()];
    if (entry.is_regular_file()) f.bytes = ReadFileBytes(path);
    EXPECT_TRUE(FileSystem::Default()->ModTime(path, &f.mtime_ns).ok()) << path;
  }
  return out;
}

}  // namespace kpr::testing
