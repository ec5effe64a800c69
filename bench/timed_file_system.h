// A file system that passes every call on and times the reads, writes and
// syncs by the kind of file they go to (the change journal, the tables,
// their indexes): where a bulk change's time goes, beside the rest (the
// scan and the work between the calls).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"

namespace kpr::bench {

class TimedFileSystem : public FileSystem {
 public:
  enum FileKind { kJournal, kTable, kIndex, kOther, kKinds };
  enum Call { kRead, kWrite, kSync, kCalls };

  explicit TimedFileSystem(FileSystem* base = FileSystem::Default()) : base_(base) {}

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  EntryKind Kind(const std::string& path) override { return base_->Kind(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status Remove(const std::string& path) override { return base_->Remove(path); }
  Status ListDir(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListDir(dir, names);
  }
  Status SyncDir(const std::string& dir) override;
  Status CreateDir(const std::string& dir) override { return base_->CreateDir(dir); }
  Status ModTime(const std::string& path, int64_t* ns) override { return base_->ModTime(path, ns); }
  Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) override {
    return base_->Lock(path, exclusive, lock);
  }

  // Seconds spent in one kind of call on one kind of file.
  double seconds(FileKind kind, Call call) const { return seconds_[kind][call]; }
  void Add(FileKind kind, Call call, double seconds) { seconds_[kind][call] += seconds; }

  // "journal: write 0.05 s, sync 0.08 s; tables: ...; rest 0.20 s" for a
  // body that took `total` seconds.
  std::string Breakdown(double total) const;

  static FileKind KindOf(const std::string& path);

 private:
  FileSystem* base_;
  double seconds_[kKinds][kCalls] = {};
};

}  // namespace kpr::bench
