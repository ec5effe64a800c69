// A file system that passes every call on and times the reads, writes and
// syncs by the kind of file they go to (the change journal, the tables,
// their indexes): where a bulk change's time goes, beside the rest (the
// scan and the work between the calls).
#pragma once

#include <memory>
#include <string>

#include "engine/forwarding_file_system.h"

namespace kpr::bench {

class TimedFileSystem : public ForwardingFileSystem {
 public:
  enum FileKind { kJournal, kTable, kIndex, kOther, kKinds };
  enum Call { kRead, kWrite, kSync, kCalls };

  using ForwardingFileSystem::ForwardingFileSystem;

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status SyncDir(const std::string& dir) override;

  // Seconds spent in one kind of call on one kind of file.
  void Add(FileKind kind, Call call, double seconds) { seconds_[kind][call] += seconds; }

  // "journal: write 0.05 s, sync 0.08 s; tables: ...; rest 0.20 s" for a
  // body that took `total` seconds.
  std::string Breakdown(double total) const;

  static FileKind KindOf(const std::string& path);

 private:
  double seconds_[kKinds][kCalls] = {};
};

}  // namespace kpr::bench
