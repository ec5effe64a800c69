/*
 * Path helpers and small utilities over the abstract FileSystem. They join and split paths, find a
 * file without regard to case, create temporary files over stale entries, probe whether a
 * directory is writable, choose an aside name for damaged files and read exact byte ranges. Each
 * reaches the disk only through the FileSystem or File it is given.
 */
#include "engine/file.h"

#include <algorithm>
#include <cerrno>

#include "engine/name_match.h"

namespace kpr {

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty dir or "." adds nothing: JoinPath(".", "a.dbf") is "a.dbf".
  if (dir.empty() || dir == ".") return name;
  if (!name.empty() && name[0] == '/') return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string DirName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A path of "/a" gives "/", not an empty string.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolvePath(FileSystem* fs, const std::string& dir, const std::string& name) {
  const std::string exact = JoinPath(dir, name);
  // An exact match wins before any listing, so a name spelled in the right case is never shadowed
  // by a variant.
  if (fs->Exists(exact)) return exact;
  // The name may carry a directory part of its own ("old/Inc3.dbf").
  const std::string full_dir = DirName(exact);
  const std::string base = BaseName(exact);
  std::vector<std::string> names;
  if (fs->ListDir(full_dir, &names).ok()) {
    // Sorted in byte order, so "INC.dbf" is chosen before "inc.dbf".
    std::sort(names.begin(), names.end());  // the same choice every time
    for (const auto& n : names) {
      if (EqualNoCase(n, base)) return JoinPath(full_dir, n);
    }
  }
  // A failed listing or no match falls back to the exact path, which the caller may then create.
  return exact;
}

Status CreateTempFile(FileSystem* fs, const std::string& path, std::unique_ptr<File>* file) {
  Status removed = fs->Remove(path);
  Status s = fs->Open(path, OpenMode::kCreateNew, file);
  // A directory (or an entry we may not remove) is still in the way.
  if (!s.ok() && !removed.ok() && !removed.IsNotFound()) return removed;
  return s;
}

Status FileSystem::CheckWritable(const std::string& dir) {
  // A name no table, index or journal of the program has; one left by a
  // probe cut short is replaced.
  const std::string probe = JoinPath(dir, ".kpr-write-probe");
  std::unique_ptr<File> file;
  KPR_RETURN_IF_ERROR(CreateTempFile(this, probe, &file));
  Status s = file->Write(0, "1", 1);
  // The probe is closed before it is removed.
  file.reset();
  Status removed = Remove(probe);
  // A probe that is already gone counts as removed.
  if (s.ok() && !removed.IsNotFound()) s = removed;
  return s;
}

std::string DamagedAsideName(FileSystem* fs, const std::string& path) {
  for (int n = 1; n < 1000; ++n) {
    const std::string candidate = path + ".damaged-" + std::to_string(n);
    // Kind does not follow links, so even a dangling link marks a name as taken.
    if (fs->Kind(candidate) == FileSystem::EntryKind::kNone) return candidate;
  }
  return "";
}

bool ReadOnlyFailure(const Status& s) {
  return s.sys_error() == EROFS || s.sys_error() == EACCES || s.sys_error() == EPERM;
}

Status ReadExact(File* file, uint64_t offset, size_t n, char* dst) {
  size_t got = 0;
  KPR_RETURN_IF_ERROR(file->Read(offset, n, dst, &got));
  // Read returns fewer bytes only at the end of the file, so a shortfall means the file is shorter
  // than the caller expected.
  if (got != n) {
    return Status::Corruption(file->path() + ": file ends early (wanted " + std::to_string(n) +
                              " bytes at offset " + std::to_string(offset) + ", found " +
                              std::to_string(got) + ")");
  }
  return Status::OK();
}

}  // namespace kpr
