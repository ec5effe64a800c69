// A FileSystem held in memory, for the loops that run an operation at every
// byte or on every damaged copy of a file and look only at the bytes it
// leaves: setting a fixture up again is copying a few strings, not creating
// files on the disk and syncing them.
//
// It keeps the contract of engine/file.h as the real disk does: kCreateNew
// fails when anything has the name, Rename replaces in one step, and a file
// stays readable and writable through an open handle after its name is
// removed or replaced. Modification times are a counter that moves on every
// write, truncation and rename, so a stamp always notices a change. Locks
// are never busy. Not for use from more than one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/file.h"

namespace kpr::testing {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  bool Exists(const std::string& path) override;
  EntryKind Kind(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;
  Status ListDir(const std::string& dir, std::vector<std::string>* names) override;
  Status SyncDir(const std::string& dir) override;
  Status CreateDir(const std::string& dir) override;
  Status ModTime(const std::string& path, int64_t* ns) override;
  Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) override;
  Status LockDirectory(const std::string& dir, std::unique_ptr<FileLock>* lock) override;

  // Replaces everything held by copies of what other holds (the same bytes
  // and modification times). Handles opened before keep the old files.
  void CopyFrom(const MemoryFileSystem& other);

  // Copies every regular file of a directory on the real disk into dir
  // (created here with its parents), keeping modification times: a group
  // file's stamp holds them.
  Status CopyFromDisk(const std::string& disk_dir, const std::string& dir);

  // The memory counterparts of the disk helpers of temp_dir.h and
  // table_helpers.h. ReadFileBytes gives "" for a missing file, as on the
  // disk; the others fail the test when the file is missing. Each change
  // moves the file's modification time, as a write would.
  std::string ReadFileBytes(const std::string& path);
  void WriteFileBytes(const std::string& path, const std::string& bytes);
  void PatchFile(const std::string& path, uint64_t offset, const std::string& bytes);
  void TruncateFile(const std::string& path, uint64_t size);
  // A later modification time, as a later edit by another program leaves.
  void TouchLater(const std::string& path);

  struct Node {
    std::string bytes;
    int64_t mtime = 0;
  };

 private:
  std::shared_ptr<Node> Find(const std::string& path) const;
  bool IsDir(const std::string& path) const { return dirs_.count(path) != 0; }

  // Keyed by normalized path.
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> dirs_;
  // The last modification time handed out; shared with open files.
  std::shared_ptr<int64_t> clock_;
};

}  // namespace kpr::testing
