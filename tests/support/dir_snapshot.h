// What a directory holds, file by file: the bytes and the modification
// time of every entry (hidden ones too), to show that something left a
// directory exactly as it was.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace kpr::testing {

struct FileState {
  std::string bytes;
  int64_t mtime_ns = 0;
  bool operator==(const FileState&) const = default;
};

inline void PrintTo(const FileState& f, std::ostream* os) {
  *os << "{" << f.bytes.size() << " bytes, mtime " << f.mtime_ns << "}";
}

// By entry name.
using DirSnapshot = std::map<std::string, FileState>;

DirSnapshot SnapshotDir(const std::string& dir);

}  // namespace kpr::testing
