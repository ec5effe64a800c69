#include "maint/file_swap.h"

#include <cerrno>
#include <set>

namespace kpr {
namespace {

std::string SideName(const std::string& target) { return target + ".kprold"; }

}  // namespace

namespace {

// The list: one line per replacement, "fresh/target" as names in the
// directory (a medium may come back at another mount point).
Status WriteReplaceList(FileSystem* fs, const std::string& dir,
                        const std::vector<Replacement>& replacements) {
  std::string text;
  for (const Replacement& r : replacements) {
    text += BaseName(r.fresh) + "/" + BaseName(r.target) + "\n";
  }
  const std::string list = JoinPath(dir, kReplaceListName);
  const std::string temp = list + ".new";
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, temp, &f));
  Status s = f->Write(0, text.data(), text.size());
  if (s.ok()) s = f->Sync();
  f.reset();
  if (s.ok()) s = fs->Rename(temp, list);
  if (s.ok()) s = fs->SyncDir(dir);
  if (!s.ok()) fs->Remove(temp);
  return s;
}

Status ReadReplaceList(FileSystem* fs, const std::string& dir, std::vector<Replacement>* out) {
  out->clear();
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(JoinPath(dir, kReplaceListName), OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(f->Size(&size));
  if (size > (1u << 16)) return Status::Corruption(f->path() + ": too large for a replacement list");
  std::string text(size, '\0');
  KPR_RETURN_IF_ERROR(ReadExact(f.get(), 0, text.size(), text.data()));
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t slash = line.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == line.size() ||
        line.find('/', slash + 1) != std::string::npos) {
      return Status::Corruption(f->path() + ": '" + line + "' is not a replacement");
    }
    out->push_back({JoinPath(dir, line.substr(0, slash)), JoinPath(dir, line.substr(slash + 1))});
  }
  return Status::OK();
}

}  // namespace

Status ReplaceFiles(FileSystem* fs, const std::vector<Replacement>& replacements) {
  if (replacements.empty()) return Status::OK();
  const std::string dir = DirName(replacements.front().target);
  // On a full medium the renames, which need no room, go ahead without the
  // list: a failure still puts the old files back; only a crash in between
  // is not finished later.
  const Status listed = WriteReplaceList(fs, dir, replacements);
  if (!listed.ok() && listed.sys_error() != ENOSPC && listed.sys_error() != EDQUOT) return listed;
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
    // temporary name for the caller to remove. The list goes last: until
    // then a crash finishes the replacement instead.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (it->swapped) fs->Rename(it->r->target, it->r->fresh);
      if (it->had_old) fs->Rename(SideName(it->r->target), it->r->target);
    }
    if (listed.ok()) fs->Remove(JoinPath(dir, kReplaceListName));
    return s;
  }
  KPR_RETURN_IF_ERROR(fs->SyncDir(dir));
  for (const Done& d : done) {
    if (d.had_old) fs->Remove(SideName(d.r->target));
  }
  if (!listed.ok()) return Status::OK();
  KPR_RETURN_IF_ERROR(fs->Remove(JoinPath(dir, kReplaceListName)));
  return fs->SyncDir(dir);
}

Status FinishReplace(FileSystem* fs, const std::string& dir, bool* finished) {
  if (finished != nullptr) *finished = false;
  const std::string list = JoinPath(dir, kReplaceListName);
  if (!fs->Exists(list)) {
    // A list never put in place: no rename was made.
    if (fs->Exists(list + ".new")) KPR_RETURN_IF_ERROR(fs->Remove(list + ".new"));
    return Status::OK();
  }
  std::vector<Replacement> replacements;
  KPR_RETURN_IF_ERROR(ReadReplaceList(fs, dir, &replacements));
  // Every fresh file was whole and synced before the list was written, so
  // each one still there goes in; those gone went in before the crash.
  for (const Replacement& r : replacements) {
    if (fs->Exists(r.fresh)) KPR_RETURN_IF_ERROR(fs->Rename(r.fresh, r.target));
  }
  KPR_RETURN_IF_ERROR(fs->SyncDir(dir));
  for (const Replacement& r : replacements) {
    if (fs->Exists(SideName(r.target))) KPR_RETURN_IF_ERROR(fs->Remove(SideName(r.target)));
  }
  KPR_RETURN_IF_ERROR(fs->Remove(list));
  if (finished != nullptr) *finished = true;
  return fs->SyncDir(dir);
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
