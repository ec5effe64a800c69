// The engine's only road to the disk.
//
// Everything the table engine reads or writes goes through FileSystem and
// File, so tests can substitute an in-memory file system or one that fails
// after a given number of bytes. Paths are plain UTF-8 strings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"

namespace kpr {

// An open file. Offsets are absolute; there is no file position.
class File {
 public:
  virtual ~File() = default;

  // Reads up to n bytes at offset into dst; *got receives the number read,
  // which is smaller than n only at the end of the file.
  virtual Status Read(uint64_t offset, size_t n, char* dst, size_t* got) = 0;

  // Writes all n bytes at offset, extending the file when needed.
  // A short write is an error (a full disk), never a partial success.
  virtual Status Write(uint64_t offset, const char* src, size_t n) = 0;

  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Flushes written data to stable storage.
  virtual Status Sync() = 0;

  virtual const std::string& path() const = 0;
};

// Held while a file lock is held; releasing drops the lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class OpenMode {
  kReadOnly,   // the file must exist
  kReadWrite,  // the file must exist
  // Created new: fails when anything (a file, a link, a directory) already
  // has the name, so a planted link can never redirect the write.
  kCreateNew,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process-wide file system of the real disk.
  static FileSystem* Default();

  // Only regular files open: a directory, a named pipe or a device is
  // refused at once (a pipe would otherwise block the open).
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // What path names, the entry itself (a link is not followed). This
  // default asks the real disk, so a file system over it answers for
  // itself.
  enum class EntryKind { kNone, kRegular, kLink, kDirectory, kOther };
  virtual EntryKind Kind(const std::string& path) { return Default()->Kind(path); }
  bool IsLink(const std::string& path) { return Kind(path) == EntryKind::kLink; }
  // Replaces `to` by `from` in one step: afterwards `to` is either the old or
  // the new file, never a mixture.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Names (not paths) of the entries of a directory.
  virtual Status ListDir(const std::string& dir, std::vector<std::string>* names) = 0;
  // Makes a completed rename in dir durable.
  virtual Status SyncDir(const std::string& dir) = 0;
  virtual Status CreateDir(const std::string& dir) = 0;
  // Modification time in nanoseconds, 0 when unknown.
  virtual Status ModTime(const std::string& path, int64_t* ns) = 0;

  // Takes an advisory lock on path without waiting: exclusive keeps every
  // other lock out, shared keeps exclusive locks out. Busy when it is taken.
  virtual Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) = 0;

  // Takes the lock of a whole data directory without waiting: held by the
  // program for its run and by every command that writes there, so two of
  // them never write one directory at once. It creates no file and the
  // system drops it when the process ends. Busy when another holds it.
  virtual Status LockDirectory(const std::string& dir, std::unique_ptr<FileLock>* lock) {
    return Default()->LockDirectory(dir, lock);
  }

  // Whether files can be created, written and removed in the directory dir:
  // OK when they can, else the failure, whose sys_error says why (EROFS: a
  // read-only medium or mount; EACCES or EPERM: no permission; see
  // ReadOnlyFailure). It leaves no file behind. This default creates a
  // file of its own name in dir through Open and removes it again, so a
  // file system that refuses to create files answers for itself.
  virtual Status CheckWritable(const std::string& dir);
};

// Memory for large caches: aligned to 2 MiB, not zeroed, and backed by huge
// pages where the system allows, so filling a big cache costs few page
// faults. nullptr when it cannot be had. Free with FreeLargeBuffer.
void* AllocateLargeBuffer(size_t bytes);
void FreeLargeBuffer(void* buffer);

// Path helpers shared by the engine.
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// Finds name in dir without regard to ASCII case. Returns the full path of
// the existing entry (an exact match wins), or JoinPath(dir, name) when there
// is none, so the result can also be used to create the file.
std::string ResolvePath(FileSystem* fs, const std::string& dir, const std::string& name);

// Creates a temporary file by name: a stale entry of that name (a file or a
// link left by an earlier run) is removed first, then the file is created
// new. A directory in the way is an error naming the path.
Status CreateTempFile(FileSystem* fs, const std::string& path, std::unique_ptr<File>* file);

// The first of path + ".damaged-1", "-2", ... that names nothing (not even
// a link): where a damaged file is set aside for inspection. "" when the
// first thousand are taken.
std::string DamagedAsideName(FileSystem* fs, const std::string& path);

// True when a failure says that the medium or the directory may not be
// written at all (EROFS, EACCES, EPERM), as against a full disk or a
// failing device.
bool ReadOnlyFailure(const Status& s);

// Reads exactly n bytes at offset; a short read is Corruption naming the file.
Status ReadExact(File* file, uint64_t offset, size_t n, char* dst);

}  // namespace kpr
