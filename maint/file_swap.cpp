#include "maint/file_swap.h"

#include <set>

namespace kpr {
namespace {

std::string SideName(const std::string& target) { return target + ".kprold"; }

}  // namespace

Status ReplaceFiles(FileSystem* fs, const std::vector<Replacement>& replacements) {
  struct Done {
    const Replacement* r;
    bool had_old;
    bool swapped;
  };
  std::vector<Done> done;
  Status s;
  for (const Replacement& r : replacements) {
    Done d{&r, fs->Exists(r.target), false};
    if (d.had_old) {
      s = fs->Rename(r.target, SideName(r.target));
      if (!s.ok()) break;
    }
    done.push_back(d);
    s = fs->Rename(r.fresh, r.target);
    if (!s.ok()) break;
    done.back().swapped = true;
  }
  if (!s.ok()) {
    // Back as it was, last first; a fresh file moved in goes back to its
    // temporary name for the caller to remove.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->swapped) fs->Rename(it->r->target, it->r->fresh);
      if (it->had_old) fs->Rename(SideName(it->r->target), it->r->target);
    }
    return s;
  }
  std::set<std::string> dirs;
  for (const Done& d : done) {
    if (d.had_old) fs->Remove(SideName(d.r->target));
    dirs.insert(DirName(d.r->target));
  }
  for (const std::string& dir : dirs) KPR_RETURN_IF_ERROR(fs->SyncDir(dir));
  return Status::OK();
}

void RemoveFiles(FileSystem* fs, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (fs->Exists(p)) fs->Remove(p);
  }
}

Status CopyWholeFile(FileSystem* fs, const std::string& src, const std::string& dst) {
  std::unique_ptr<File> in;
  KPR_RETURN_IF_ERROR(fs->Open(src, OpenMode::kReadOnly, &in));
  std::unique_ptr<File> out;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, dst, &out));
  std::string buffer(1u << 20, '\0');
  uint64_t offset = 0;
  Status s;
  for (;;) {
    size_t got = 0;
    s = in->Read(offset, buffer.size(), buffer.data(), &got);
    if (!s.ok() || got == 0) break;
    s = out->Write(offset, buffer.data(), got);
    if (!s.ok()) break;
    offset += got;
  }
  if (s.ok()) s = out->Sync();
  out.reset();
  if (!s.ok()) fs->Remove(dst);
  return s;
}

}  // namespace kpr
