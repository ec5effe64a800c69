// FileSystem on the real disk through POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/fault_plan.h"
#include "engine/file.h"

namespace kpr {
namespace {

// Gives a planned fault its chance before a call that changes the disk.
void Planned(const char* what) {
  // Without an active plan this does nothing.
  if (FaultPlan* plan = FaultPlan::Active()) plan->BeforeCall(what);
}

// Only ENOENT becomes NotFound, so callers can tell a missing file apart. Every other errno is
// kept in sys_error, with a message such as "a.ntx: read failed: " followed by the system's text.
Status PosixError(const std::string& path, const char* what, int err) {
  std::string msg = path + ": " + what + " failed: " + std::strerror(err);
  if (err == ENOENT) return Status::NotFound(msg);
  return Status::IOError(msg, err);
}

// Refuses anything but a regular file, then makes fd blocking again.
Status RegularFileOnly(const std::string& path, int fd) {
  struct stat st;
  // fstat works on the descriptor rather than the path, so it checks the file that was actually
  // opened.
  if (::fstat(fd, &st) != 0) return PosixError(path, "stat", errno);
  if (!S_ISREG(st.st_mode)) {
    const char* what = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "a device";
    return Status::IOError(path + ": not a regular file (it is " + what + ")");
  }
  // O_NONBLOCK was wanted only for the open itself. Clearing it makes later reads and writes wait
  // as usual. A failure here is reported as an open failure.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return PosixError(path, "open", errno);
  return Status::OK();
}

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // The file owns its descriptor and closes it exactly once, here.
  ~PosixFile() override { ::close(fd_); }

  // Loops pread until n bytes arrive or the end of the file is reached. A short count at the end
  // of the file is still OK, with *got below n. Under a fault plan the file seems to end at
  // ReadLimit: with limit 4096, offset 3000 and n 2048, only 1096 bytes are asked for.
  Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
    if (FaultPlan* plan = FaultPlan::Active()) {
      const unsigned long long limit = plan->ReadLimit(path_);
      if (offset >= limit) {
        *got = 0;
        return Status::OK();
      }
      if (limit - offset < n) n = static_cast<size_t>(limit - offset);
      switch (plan->BeforeRead()) {
        case FaultPlan::ReadFault::kNone: break;
        case FaultPlan::ReadFault::kFail:
          *got = 0;
          return PosixError(path_, "read", EIO);
        case FaultPlan::ReadFault::kShort: n /= 2; break;
      }
    }
    size_t done = 0;
    while (done < n) {
      // pread takes an explicit offset and leaves the descriptor's own position alone.
      ssize_t r = ::pread(fd_, dst + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return PosixError(path_, "read", errno);
      }
      // Zero bytes means the end of the file.
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::OK();
  }

  // Under a fault plan BeforeWrite may allow fewer than n bytes. That part is written, then the
  // call fails with ENOSPC, as a disk that fills mid-write would.
  Status Write(uint64_t offset, const char* src, size_t n) override {
    FaultPlan* plan = FaultPlan::Active();
    const size_t allowed = plan != nullptr ? plan->BeforeWrite(n, offset) : n;
    size_t done = 0;
    while (done < allowed) {
      ssize_t r = ::pwrite(fd_, src + done, allowed - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(path_, "write", errno);
      }
      // A write that makes no progress is treated as a full disk rather than retried forever.
      if (r == 0) return PosixError(path_, "write", ENOSPC);
      done += static_cast<size_t>(r);
    }
    // allowed < n only when a plan exists, so plan is non-null here.
    if (allowed < n) {
      plan->AfterShortWrite();
      return PosixError(path_, "write", ENOSPC);
    }
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return PosixError(path_, "stat", errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    Planned("truncate");
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return PosixError(path_, "truncate", errno);
    return Status::OK();
  }

  Status Sync() override {
    Planned("sync");
    // fdatasync makes the data and the metadata needed to read it back durable.
    if (::fdatasync(fd_) != 0) return PosixError(path_, "sync", errno);
    return Status::OK();
  }

  const std::string& path() const override { return path_; }

 private:
  std::string path_;
  int fd_;
};

class PosixLock final : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  // O_EXCL makes kCreateNew fail when the name already exists, and O_NOFOLLOW refuses a symbolic
  // link as the last component. Mode 0644, reduced by the umask, applies only when creating.
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    // Non-blocking for the open itself, so a named pipe cannot hang it.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kReadOnly: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    if (mode == OpenMode::kCreateNew) Planned("create");
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return PosixError(path, mode == OpenMode::kCreateNew ? "create" : "open", errno);
    // A descriptor that is not a regular file is closed before the error returns.
    Status s = RegularFileOnly(path, fd);
    if (!s.ok()) {
      ::close(fd);
      return s;
    }
    *file = std::make_unique<PosixFile>(path, fd);
    return Status::OK();
  }

  // access follows symbolic links, whereas Kind uses lstat, so a link is reported as kLink rather
  // than as its target.
  bool Exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }

  EntryKind Kind(const std::string& path) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return EntryKind::kNone;
    if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
    if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
    if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
    return EntryKind::kOther;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    Planned("rename");
    // The error names the destination path.
    if (::rename(from.c_str(), to.c_str()) != 0) return PosixError(to, "rename", errno);
    return Status::OK();
  }

  Status Remove(const std::string& path) override {
    Planned("remove");
    if (::unlink(path.c_str()) != 0) return PosixError(path, "remove", errno);
    return Status::OK();
  }

  Status ListDir(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    // An empty dir means the current directory.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return PosixError(dir, "list directory", errno);
    while (struct dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // Names come back in readdir order, which is unsorted.
      if (n != "." && n != "..") names->push_back(std::move(n));
    }
    ::closedir(d);
    return Status::OK();
  }

  // fsync on the directory makes entries created, renamed or removed in it durable.
  Status SyncDir(const std::string& dir) override {
    Planned("syncdir");
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return PosixError(dir, "open directory", errno);
    int r = ::fsync(fd);
    // errno is saved before close can overwrite it.
    int err = errno;
    ::close(fd);
    if (r != 0) return PosixError(dir, "sync directory", err);
    return Status::OK();
  }

  Status CreateDir(const std::string& dir) override {
    Planned("mkdir");
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      return PosixError(dir, "create directory", errno);
    }
    return Status::OK();
  }

  Status ModTime(const std::string& path, int64_t* ns) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PosixError(path, "stat", errno);
    *ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return Status::OK();
  }

  // The lock uses its own descriptor and LOCK_NB, so it never waits: a lock held elsewhere gives
  // Busy. It lasts until the PosixLock is destroyed.
  Status Lock(const std::string& path, bool exclusive, std::unique_ptr<FileLock>* lock) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return PosixError(path, "open for locking", errno);
    if (Status s = RegularFileOnly(path, fd); !s.ok()) {
      ::close(fd);
      return s;
    }
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return Status::Busy(path + ": the file is in use by another program");
      return PosixError(path, "lock", err);
    }
    *lock = std::make_unique<PosixLock>(fd);
    return Status::OK();
  }

  // Asks the system first (permission for this process's user, a read-only
  // mount), then creates a file for real: a network or removable file
  // system may refuse what the permission bits allow.
  Status CheckWritable(const std::string& dir) override {
    const std::string name = dir.empty() ? "." : dir;
    // AT_EACCESS checks with the effective user and group IDs.
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
      return PosixError(name, "write to directory", errno);
    }
    struct statvfs vfs;
    // A failed statvfs is let pass; only a mount flagged read-only is refused here.
    if (::statvfs(name.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0) {
      return PosixError(name, "write to directory", EROFS);
    }
    return FileSystem::CheckWritable(dir);
  }

  // Takes an exclusive flock on the directory itself; a second holder gets Busy.
  Status LockDirectory(const std::string& dir, std::unique_ptr<FileLock>* lock) override {
    const std::string name = dir.empty() ? "." : dir;
    int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return PosixError(name, "open directory", errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) {
        return Status::Busy(name + ": the data directory is in use by another program");
      }
      return PosixError(name, "lock directory", err);
    }
    *lock = std::make_unique<PosixLock>(fd);
    return Status::OK();
  }
};

}  // namespace

void* AllocateLargeBuffer(size_t bytes) {
  constexpr size_t kAlign = 2u << 20;
  // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up to 2
  // MiB: 3 MiB becomes 4 MiB. A null return means failure, and the buffer goes back through
  // FreeLargeBuffer.
  const size_t rounded = (bytes + kAlign - 1) / kAlign * kAlign;
  void* p = std::aligned_alloc(kAlign, rounded);
#ifdef MADV_HUGEPAGE
  // Only a hint for huge pages; its result is ignored.
  if (p != nullptr) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void FreeLargeBuffer(void* buffer) { std::free(buffer); }

FileSystem* FileSystem::Default() {
  // A function-local static is built once, on the first call, and shared by every caller.
  static PosixFileSystem fs;
  return &fs;
}

}  // namespace kpr
