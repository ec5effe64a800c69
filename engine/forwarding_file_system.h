// A FileSystem that passes every call to another one: the base of the file
// systems that watch or stop only some calls (override those), in tests
// and benchmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"

namespace kpr {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem* base = FileSystem::Default()) : base_(base) {}

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    return base_->Open(path, mode, file);
  }
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  EntryKind Kind(const std::string& path) override { return base_->Kind(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status Remove(const std::string& path) override { return base_->Remove(path); }
  Status ListDir(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListDir(dir, names);
  }
  Status SyncDir(const std::string& dir) override { return base_->SyncDir(dir); }
  Status CreateDir(const std::string& dir) override { return base_->CreateDir(dir); }
  Status ModTime(const std::string& path, int64_t* ns) override { return base_->ModTime(path, ns); }
  Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) override {
    return base_->Lock(path, exclusive, lock);
  }

 protected:
  FileSystem* base() const { return base_; }

 private:
  FileSystem* base_;
};

}  // namespace kpr
