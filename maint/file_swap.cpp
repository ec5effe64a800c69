#include "maint/file_swap.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "data/installed_tables.h"
#include "data/table_names.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

std::string SideName(const std::string& target) { return target + ".kprold"; }

// The names ReplaceFiles works with, and so the only ones a list may give:
// a target is a data table or the backup of one, and its fresh file is
// its name followed by the suffix of the work that made it.
const char* const kFreshSuffixes[] = {".kprnew", ".kprrestore", ".kprupgrade"};

bool ReplaceableName(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string table = name.substr(0, dot), ext = name.substr(dot);
  return (EqualNoCase(ext, ".dbf") || EqualNoCase(ext, ".bak")) &&
         FindLayout(table) != nullptr && !EqualNoCase(table, kSettingsTable);
}

// "" when fresh may replace target (names in one directory), else why not.
std::string NamesFault(const std::string& fresh, const std::string& target) {
  if (!ReplaceableName(target)) return target + " is not a table or backup file";
  for (const char* suffix : kFreshSuffixes) {
    if (EqualNoCase(fresh, target + suffix)) return "";
  }
  return fresh + " is not a name given to a new " + target;
}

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
  if (!s.ok()) (void)fs->Remove(temp);  // best effort: the failure to tell is s
  return s;
}

// The list is trusted no further than its names: each line must name a
// fresh file of the program's making and its own table, each table once,
// and a fresh file still there must be a plain file (no link, no
// directory), or nothing is renamed.
Status ReadReplaceList(FileSystem* fs, const std::string& dir, std::vector<Replacement>* out) {
  out->clear();
  const std::string list = JoinPath(dir, kReplaceListName);
  if (fs->IsLink(list)) {
    return Status::Corruption(list + ": a link, not a replacement list of this program; nothing "
                                     "was renamed");
  }
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(list, OpenMode::kReadOnly, &f));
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
      return Status::Corruption(f->path() + ": damaged replacement list ('" + line +
                                "' is not a replacement); nothing was renamed");
    }
    const std::string fresh = line.substr(0, slash), target = line.substr(slash + 1);
    std::string fault = NamesFault(fresh, target);
    for (const Replacement& r : *out) {
      if (EqualNoCase(BaseName(r.target), target)) fault = target + " is named twice";
    }
    const std::string fresh_path = JoinPath(dir, fresh);
    if (fault.empty() && fs->IsLink(fresh_path)) fault = fresh + " is a link";
    if (fault.empty() && fs->Exists(fresh_path)) {
      std::unique_ptr<File> plain;
      Status opened = fs->Open(fresh_path, OpenMode::kReadOnly, &plain);
      if (!opened.ok()) fault = opened.message();
    }
    if (!fault.empty()) {
      return Status::Corruption(f->path() + ": damaged replacement list ('" + line + "': " + fault +
                                "); nothing was renamed");
    }
    out->push_back({fresh_path, JoinPath(dir, target)});
  }
  return Status::OK();
}

}  // namespace

Status ReplaceFiles(FileSystem* fs, const std::vector<Replacement>& replacements) {
  if (replacements.empty()) return Status::OK();
  const std::string dir = DirName(replacements.front().target);
  for (const Replacement& r : replacements) {
    const std::string fault = NamesFault(BaseName(r.fresh), BaseName(r.target));
    if (!fault.empty() || DirName(r.fresh) != dir || DirName(r.target) != dir) {
      return Status::InvalidArgument(r.target + ": cannot be replaced by " + r.fresh + " (" +
                                     (fault.empty() ? "another directory" : fault) + ")");
    }
  }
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
      // Best effort: what cannot be put back here, the replacement list
      // finishes at the next start.
      if (it->swapped) (void)fs->Rename(it->r->target, it->r->fresh);
      if (it->had_old) (void)fs->Rename(SideName(it->r->target), it->r->target);
    }
    if (listed.ok()) (void)fs->Remove(JoinPath(dir, kReplaceListName));
    return s;
  }
  KPR_RETURN_IF_ERROR(fs->SyncDir(dir));
  for (const Done& d : done) {
    if (d.had_old) (void)fs->Remove(SideName(d.r->target));  // the old file, no longer needed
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

Status SetAsideReplaceList(FileSystem* fs, const std::string& dir, const Status& why,
                           std::string* what) {
  const std::string list = JoinPath(dir, kReplaceListName);
  const std::string aside = DamagedAsideName(fs, list);
  if (aside.empty()) return why;
  KPR_RETURN_IF_ERROR(fs->Rename(list, aside));
  KPR_RETURN_IF_ERROR(fs->SyncDir(dir));
  std::vector<std::string> names, left;
  KPR_RETURN_IF_ERROR(fs->ListDir(dir, &names));
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    for (const char* suffix : {".kprold", ".kprnew", ".kprrestore", ".kprupgrade"}) {
      const std::string sfx = suffix;
      if (n.size() > sfx.size() && EqualNoCase(n.substr(n.size() - sfx.size()), sfx)) left.push_back(n);
    }
  }
  *what = std::string(kReplaceListName) + ", the list of a restore or upgrade that did not " +
          "finish, is damaged (" + why.message() + "). It was set aside as " + BaseName(aside) +
          " and nothing was renamed.";
  if (!left.empty()) {
    std::string files;
    for (const std::string& n : left) files += (files.empty() ? "" : ", ") + n;
    *what += "\nThese files of that restore or upgrade were left as they are: " + files +
             ". The tables are as the restore or upgrade left them: check them, or restore a "
             "backup.";
  }
  return Status::OK();
}

void RemoveFiles(FileSystem* fs, const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (fs->Exists(p)) (void)fs->Remove(p);  // best effort, as the callers say
  }
}

Status CopyWholeFile(FileSystem* fs, const std::string& src, const std::string& dst) {
  std::unique_ptr<File> in;
  KPR_RETURN_IF_ERROR(fs->Open(src, OpenMode::kReadOnly, &in));
  // The size is taken first and every byte of it must be read: a read that
  // comes back short (a failing medium, a file cut while it was read) is an
  // error, never the end of the file.
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(in->Size(&size));
  std::unique_ptr<File> out;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, dst, &out));
  std::string buffer(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)), '\0');
  Status s;
  for (uint64_t offset = 0; s.ok() && offset < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset));
    size_t got = 0;
    s = in->Read(offset, want, buffer.data(), &got);
    if (s.ok() && got != want) {
      s = Status::Corruption(src + ": only " + std::to_string(offset + got) + " of its " +
                             std::to_string(size) + " bytes could be read; nothing was copied");
    }
    if (s.ok()) s = out->Write(offset, buffer.data(), want);
    offset += want;
  }
  uint64_t after = 0;
  if (s.ok()) s = in->Size(&after);
  if (s.ok() && after != size) {
    s = Status::Corruption(src + ": its size changed from " + std::to_string(size) + " to " +
                           std::to_string(after) + " bytes while it was copied; nothing was copied");
  }
  uint64_t written = 0;
  if (s.ok()) s = out->Size(&written);
  if (s.ok() && written != size) {
    s = Status::IOError(dst + ": " + std::to_string(written) + " bytes written of " +
                        std::to_string(size));
  }
  if (s.ok()) s = out->Sync();
  out.reset();
  if (!s.ok()) (void)fs->Remove(dst);  // best effort: the failure to tell is s
  return s;
}

}  // namespace kpr
