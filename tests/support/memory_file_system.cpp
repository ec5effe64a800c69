/*
 * Holds files in memory as shared nodes of bytes plus a modification time, in a map keyed by
 * normalized path, and directories as a set of normalized paths. Every operation normalizes its
 * path first and checks that map and that set. MemoryFile handles keep their node and the shared
 * clock, so a handle keeps reading and writing the node after Rename or Remove drops its name.
 * Each creation, rename or change to bytes takes the next clock value as the node's time,
 * including changes made through the helpers at the end, which fail the test through gtest
 * assertions.
 */
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kpr::testing {
namespace {

// "a//b/./c/" and "a/b/c" name one file; "" and "." the current directory.
std::string Normalize(const std::string& path) {
  // Trace of "a//b/./c/": the parts "a", "", "b", ".", "c" are split at each slash, the empty part
  // and "." are dropped, and the result is "a/b/c"; ".." stays a part of its own and is not
  // resolved.
  const bool absolute = !path.empty() && path[0] == '/';
  std::string out = absolute ? "/" : "";
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      // A slash is added only between parts, so "/x" keeps its single leading slash instead of
      // becoming "//x".
      if (!out.empty() && out.back() != '/') out += '/';
      out += part;
    }
    i = j + 1;
  }
  // Nothing left means the current directory, which the constructor seeds as ".".
  return out.empty() ? "." : out;
}

// Builds "path: what failed: why", and returns NotFound only when the caller flags a missing
// entry, else IOError.
Status Failure(const std::string& path, const char* what, const char* why, bool not_found) {
  std::string msg = path + ": " + what + " failed: " + why;
  return not_found ? Status::NotFound(msg) : Status::IOError(msg);
}

class MemoryFile final : public File {
 public:
  MemoryFile(std::string path, std::shared_ptr<MemoryFileSystem::Node> node,
             std::shared_ptr<int64_t> clock, bool writable)
      : path_(std::move(path)), node_(std::move(node)), clock_(std::move(clock)),
        writable_(writable) {}

  // Reading at or past the end gives zero bytes and OK; a read crossing the end is cut short, so
  // with 10 bytes, offset 8 and n 5, got is 2.
  Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
    const std::string& b = node_->bytes;
    *got = offset >= b.size() ? 0 : std::min<uint64_t>(n, b.size() - offset);
    if (*got > 0) std::copy_n(b.data() + offset, *got, dst);
    return Status::OK();
  }

  Status Write(uint64_t offset, const char* src, size_t n) override {
    if (!writable_) return Failure(path_, "write", "Bad file descriptor", false);
    std::string& b = node_->bytes;
    // Writing past the end first pads with zero bytes: 4 bytes and a 2-byte write at offset 6
    // leave 8 bytes, with bytes 4 and 5 zero.
    if (b.size() < offset + n) b.resize(offset + n, '\0');
    std::copy_n(src, n, b.data() + offset);
    node_->mtime = ++*clock_;
    return Status::OK();
  }

  Status Size(uint64_t* size) override {
    *size = node_->bytes.size();
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    if (!writable_) return Failure(path_, "truncate", "Invalid argument", false);
    node_->bytes.resize(size, '\0');
    node_->mtime = ++*clock_;
    return Status::OK();
  }

  // Nothing is buffered, so there is nothing to flush.
  Status Sync() override { return Status::OK(); }
  const std::string& path() const override { return path_; }

 private:
  std::string path_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::shared_ptr<int64_t> clock_;
  bool writable_;
};

// A lock that holds nothing, so no other lock is ever refused.
class NoLock final : public FileLock {};

}  // namespace

// "/" and "." exist from the start, so files can be created at the top of absolute and relative
// paths without CreateDir.
MemoryFileSystem::MemoryFileSystem() : dirs_{"/", "."}, clock_(std::make_shared<int64_t>(0)) {}

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Find(const std::string& path) const {
  const auto it = files_.find(Normalize(path));
  return it == files_.end() ? nullptr : it->second;
}

Status MemoryFileSystem::Open(const std::string& path, OpenMode mode,
                              std::unique_ptr<File>* file) {
  const std::string key = Normalize(path);
  std::shared_ptr<Node> node = Find(key);
  if (mode == OpenMode::kCreateNew) {
    // kCreateNew refuses any existing name, file or directory, and needs the parent directory to
    // exist.
    if (node || IsDir(key)) return Failure(path, "create", "File exists", false);
    if (!IsDir(DirName(key))) return Failure(path, "create", "No such file or directory", true);
    node = std::make_shared<Node>();
    node->mtime = ++*clock_;
    files_[key] = node;
  } else if (IsDir(key)) {
    return Status::IOError(path + ": not a regular file (it is a directory)");
  } else if (!node) {
    return Failure(path, "open", "No such file or directory", true);
  }
  *file = std::make_unique<MemoryFile>(path, node, clock_, mode != OpenMode::kReadOnly);
  return Status::OK();
}

bool MemoryFileSystem::Exists(const std::string& path) {
  const std::string key = Normalize(path);
  return files_.count(key) != 0 || IsDir(key);
}

FileSystem::EntryKind MemoryFileSystem::Kind(const std::string& path) {
  const std::string key = Normalize(path);
  if (files_.count(key) != 0) return EntryKind::kRegular;
  return IsDir(key) ? EntryKind::kDirectory : EntryKind::kNone;
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::string source = Normalize(from), target = Normalize(to);
  std::shared_ptr<Node> node = Find(source);
  if (!node) {
    // Directories cannot be renamed.
    if (IsDir(source)) return Failure(to, "rename", "Operation not supported here", false);
    return Failure(to, "rename", "No such file or directory", true);
  }
  if (IsDir(target)) return Failure(to, "rename", "Is a directory", false);
  if (!IsDir(DirName(target))) return Failure(to, "rename", "No such file or directory", true);
  // Renaming a file onto itself succeeds only after the target checks above pass, and it leaves
  // the time unchanged.
  if (source == target) return Status::OK();
  files_.erase(source);
  // An existing target is replaced by overwriting its map entry; handles already open on the old
  // target keep its node.
  files_[target] = node;
  node->mtime = ++*clock_;
  return Status::OK();
}

Status MemoryFileSystem::Remove(const std::string& path) {
  const std::string key = Normalize(path);
  if (IsDir(key)) return Failure(path, "remove", "Is a directory", false);
  // Only the name is dropped; open handles still hold the node.
  if (files_.erase(key) == 0) return Failure(path, "remove", "No such file or directory", true);
  return Status::OK();
}

Status MemoryFileSystem::ListDir(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  const std::string key = Normalize(dir);
  if (!IsDir(key)) {
    if (files_.count(key)) return Failure(dir, "list directory", "Not a directory", false);
    return Failure(dir, "list directory", "No such file or directory", true);
  }
  // Files are listed first, in key order, then subdirectories, and the directory itself is left
  // out of its own listing.
  for (const auto& [path, node] : files_) {
    if (DirName(path) == key) names->push_back(BaseName(path));
  }
  for (const auto& path : dirs_) {
    if (path != key && DirName(path) == key) names->push_back(BaseName(path));
  }
  return Status::OK();
}

Status MemoryFileSystem::SyncDir(const std::string& dir) {
  // Nothing needs syncing; it only checks that the directory exists.
  if (!IsDir(Normalize(dir))) return Failure(dir, "open directory", "No such file or directory", true);
  return Status::OK();
}

Status MemoryFileSystem::CreateDir(const std::string& dir) {
  const std::string key = Normalize(dir);
  // This also returns OK when a file already has the name, and it creates one level only, so the
  // parent must already exist.
  if (Exists(key)) return Status::OK();  // as mkdir's EEXIST is taken on the disk
  if (!IsDir(DirName(key))) {
    return Failure(dir, "create directory", "No such file or directory", true);
  }
  dirs_.insert(key);
  return Status::OK();
}

Status MemoryFileSystem::ModTime(const std::string& path, int64_t* ns) {
  if (std::shared_ptr<Node> node = Find(path)) {
    *ns = node->mtime;
    return Status::OK();
  }
  // Directories carry no time and report 0.
  if (IsDir(Normalize(path))) {
    *ns = 0;
    return Status::OK();
  }
  return Failure(path, "stat", "No such file or directory", true);
}

// The exclusive flag is ignored, since locks are never busy; the file must still exist.
Status MemoryFileSystem::Lock(const std::string& path, bool, std::unique_ptr<FileLock>* lock) {
  const std::string key = Normalize(path);
  if (IsDir(key)) return Status::IOError(path + ": not a regular file (it is a directory)");
  if (!files_.count(key)) return Failure(path, "open for locking", "No such file or directory", true);
  *lock = std::make_unique<NoLock>();
  return Status::OK();
}

Status MemoryFileSystem::LockDirectory(const std::string&, std::unique_ptr<FileLock>* lock) {
  *lock = std::make_unique<NoLock>();
  return Status::OK();
}

void MemoryFileSystem::CopyFrom(const MemoryFileSystem& other) {
  // Each node is copied, not shared, so later writes here never reach other; with this clock at 5
  // and other's at 9, the clock becomes 9 and the next write stamps 10, above every copied time.
  files_.clear();
  for (const auto& [path, node] : other.files_) files_[path] = std::make_shared<Node>(*node);
  dirs_ = other.dirs_;
  // Never back: a write after the copy must still move a file's time.
  *clock_ = std::max(*clock_, *other.clock_);
}

Status MemoryFileSystem::CopyFromDisk(const std::string& disk_dir, const std::string& dir) {
  const std::string key = Normalize(dir);
  // Inserts dir and each ancestor up to the first directory already held.
  for (std::string d = key; !IsDir(d); d = DirName(d)) dirs_.insert(d);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(disk_dir, ec)) {
    // Subdirectories and other non-regular entries are skipped; there is no recursion.
    if (!e.is_regular_file()) continue;
    struct stat st;
    if (::stat(e.path().c_str(), &st) != 0) return Status::IOError(e.path().string() + ": stat failed");
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return Status::IOError(e.path().string() + ": read failed");
    auto node = std::make_shared<Node>();
    node->bytes = bytes.str();
    // The disk time in nanoseconds: 2 s and 5 ns give 2000000005. The clock is raised to it so
    // later changes stamp a larger value.
    node->mtime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    *clock_ = std::max(*clock_, node->mtime);
    files_[JoinPath(key, e.path().filename().string())] = node;
  }
  // An iterator that fails to open yields no entries, so the error shows only here, after the
  // loop.
  if (ec) return Status::IOError(disk_dir + ": list directory failed: " + ec.message());
  return Status::OK();
}

std::string MemoryFileSystem::ReadFileBytes(const std::string& path) {
  std::shared_ptr<Node> node = Find(path);
  return node ? node->bytes : std::string();
}

void MemoryFileSystem::WriteFileBytes(const std::string& path, const std::string& bytes) {
  const std::string key = Normalize(path);
  // A failed ASSERT returns from this function, so nothing is written.
  ASSERT_FALSE(IsDir(key)) << path << " is a directory";
  ASSERT_TRUE(IsDir(DirName(key))) << path << ": no such directory";
  std::shared_ptr<Node>& node = files_[key];
  if (!node) node = std::make_shared<Node>();
  node->bytes = bytes;
  node->mtime = ++*clock_;
}

void MemoryFileSystem::PatchFile(const std::string& path, uint64_t offset,
                                 const std::string& bytes) {
  std::shared_ptr<Node> node = Find(path);
  ASSERT_TRUE(node) << path;
  // Grows with zero bytes first: "abc" patched with "XY" at offset 2 becomes "abXY".
  if (node->bytes.size() < offset + bytes.size()) node->bytes.resize(offset + bytes.size(), '\0');
  node->bytes.replace(offset, bytes.size(), bytes);
  node->mtime = ++*clock_;
}

void MemoryFileSystem::TruncateFile(const std::string& path, uint64_t size) {
  std::shared_ptr<Node> node = Find(path);
  ASSERT_TRUE(node) << path;
  // Growing pads with zero bytes, as on the disk.
  node->bytes.resize(size, '\0');
  node->mtime = ++*clock_;
}

void MemoryFileSystem::TouchLater(const std::string& path) {
  std::shared_ptr<Node> node = Find(path);
  ASSERT_TRUE(node) << path;
  // Only the time moves; the bytes stay.
  node->mtime = ++*clock_;
}

}  // namespace kpr::testing
