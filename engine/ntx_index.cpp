/*
 * Implements NtxIndex on top of an NtxTree. Build sorts and checks the items, then writes a whole
 * new file through NtxBuilder. Open decodes the header and wraps the file in a tree with a page
 * cache, and the positioning calls turn tree paths into NtxPosition values. Open, Insert and
 * Remove each take a new number from a process-wide counter, and a position keeps the number it
 * was filled under. Next and Prev follow the stored path only while that number still matches;
 * otherwise they find the item again by key and record number. Changes stay in the tree until
 * Flush or Sync.
 */
#include "engine/ntx_index.h"

#include <atomic>

#include "engine/ntx_builder.h"
#include "engine/ntx_header.h"
#include "engine/ntx_tree.h"
#include "engine/ntx_verifier.h"

namespace kpr {
namespace {

constexpr size_t kCachePages = 4096;  // 4 MB of clean pages per open index

// Every change to any index takes a new number, so a position can tell
// whether the tree it walked has changed since (even across indexes).
std::atomic<uint64_t> g_generation{0};
// Pre-increment makes the first number 1, so a default position, with generation 0, never matches
// any open index.
uint64_t NewGeneration() { return ++g_generation; }

}  // namespace

struct NtxIndex::Impl {
  std::string path;
  std::unique_ptr<File> file;
  bool writable = false;
  std::unique_ptr<NtxTree> tree;
  uint64_t generation = 0;

  // Fills *pos from a path (empty: no item).
  Status Fill(NtxTree::Path* path, NtxPosition* pos) {
    pos->generation = generation;
    if (path->empty()) {
      pos->valid = false;
      pos->path.clear();
      return Status::OK();
    }
    Status s = tree->ItemAt(*path, &pos->key, &pos->recno);
    pos->valid = s.ok();
    // Next and Prev pass pos->path itself, and moving a vector onto itself is skipped.
    if (&pos->path != path) pos->path = std::move(*path);
    return s;
  }

  // Leaves a position invalid when a step fails.
  static Status Fail(Status s, NtxPosition* pos) {
    if (!s.ok()) pos->valid = false;
    return s;
  }

  // Keeps the item a step starts from, to check where it ends.
  void Remember(const NtxPosition& pos) {
    step_key.assign(pos.key);
    step_recno = pos.recno;
  }
  // A step forwards (or backwards) must end on a later (earlier) item. On
  // damaged pages it may not: a page reached from two parents gives its
  // items again, and a walk over such pages would go on and on.
  Status CheckStep(bool forward, NtxPosition* pos) const {
    if (!pos->valid) return Status::OK();
    // The step's outcome is judged by the full (key, record number) order.
    const int c = NtxCompare(step_key, step_recno, pos->key, pos->recno);
    if (forward ? c < 0 : c > 0) return Status::OK();
    pos->valid = false;
    return Status::Corruption(path + ": index items out of order " +
                              (forward ? "after" : "before") + " record " +
                              std::to_string(step_recno) + " (damaged pages)");
  }
  std::string step_key;
  uint32_t step_recno = 0;
};

NtxIndex::NtxIndex() : impl_(std::make_unique<Impl>()) {}
NtxIndex::~NtxIndex() = default;

const std::string& NtxIndex::path() const { return impl_->path; }

Status NtxIndex::Build(FileSystem* fs, const std::string& path, const NtxMeta& meta,
                       NtxKeyList* items) {
  auto bad = [&](const std::string& why) { return Status::InvalidArgument(path + ": " + why); };
  if (meta.key_size != items->key_size()) return bad("key size differs from the items' key size");
  NtxHeader header;
  header.geometry = NtxGeometry::ForKeySize(meta.key_size);
  // ForKeySize returns 0 when fewer than two items of this key size fit a page, and also for key
  // size 0.
  if (header.geometry.max_items == 0) {
    return bad("a key of " + std::to_string(meta.key_size) + " bytes does not fit an index page");
  }
  for (const std::string* text : {&meta.expression, &meta.filter}) {
    // The header holds 255 text bytes plus a NUL, and an embedded NUL would cut the text short
    // when it is read back.
    if (text->size() >= NtxHeader::kExpressionBytes || text->find('\0') != std::string::npos) {
      return bad("expression \"" + *text + "\" is too long for the index header");
    }
  }
  if (meta.expression.empty()) return bad("the key expression is empty");
  header.decimals = meta.decimals;
  header.expression = meta.expression;
  header.filter = meta.filter;
  header.unique = meta.unique;
  header.descending = meta.descending;

  items->Sort();
  // Sorting puts any repeated (record, key) pair next to each other, so comparing neighbours finds
  // them.
  for (size_t i = 1; i < items->size(); ++i) {
    if (items->recno(i) == items->recno(i - 1) && items->key(i) == items->key(i - 1)) {
      return bad("record " + std::to_string(items->recno(i)) + " is given twice with one key");
    }
  }

  // Written beside the old file, which stays whole until the rename.
  const std::string temp = path + ".tmp";
  std::unique_ptr<File> file;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, temp, &file));
  Status s = NtxBuilder::Write(file.get(), header, *items);
  // The data is synced and the file closed before the rename, so the name never points at a
  // half-written index.
  if (s.ok()) s = file->Sync();
  file.reset();
  if (s.ok()) s = fs->Rename(temp, path);
  if (!s.ok()) {
    (void)fs->Remove(temp);  // best effort; the error that matters is s
    return s;
  }
  // Syncing the directory makes the rename itself persist.
  return fs->SyncDir(DirName(path));
}

Status NtxIndex::Open(FileSystem* fs, const std::string& path, bool writable,
                      std::unique_ptr<NtxIndex>* index) {
  std::unique_ptr<NtxIndex> result(new NtxIndex());
  Impl& impl = *result->impl_;
  impl.path = path;
  impl.writable = writable;
  KPR_RETURN_IF_ERROR(
      fs->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kReadOnly, &impl.file));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(impl.file->Size(&size));
  // A usable file needs at least the header page and one tree page.
  if (size < 2 * NtxGeometry::kPageSize) {
    return Status::Corruption(path + ": file of " + std::to_string(size) +
                              " bytes is too short for an index");
  }
  // A partial page at the end is ignored: a 3000-byte file gives file_end 2048.
  const uint64_t file_end = size - size % NtxGeometry::kPageSize;
  char raw[NtxGeometry::kPageSize];
  KPR_RETURN_IF_ERROR(ReadExact(impl.file.get(), 0, sizeof(raw), raw));
  NtxHeader header;
  const std::string why = header.Decode(raw, file_end);
  if (!why.empty()) return Status::Corruption(path + ": index header: " + why);

  result->meta_.expression = header.expression;
  result->meta_.filter = header.filter;
  result->meta_.key_size = header.geometry.key_size;
  result->meta_.decimals = header.decimals;
  result->meta_.unique = header.unique;
  result->meta_.descending = header.descending;
  result->version_ = header.version;
  impl.tree = std::make_unique<NtxTree>(impl.file.get(), header, raw, file_end, kCachePages);
  impl.generation = NewGeneration();
  *index = std::move(result);
  return Status::OK();
}

Status NtxIndex::First(NtxPosition* pos) {
  impl_->tree->Trim();
  NtxTree::Path path;
  KPR_RETURN_IF_ERROR(Impl::Fail(impl_->tree->First(&path), pos));
  return impl_->Fill(&path, pos);
}

Status NtxIndex::Last(NtxPosition* pos) {
  impl_->tree->Trim();
  NtxTree::Path path;
  KPR_RETURN_IF_ERROR(Impl::Fail(impl_->tree->Last(&path), pos));
  return impl_->Fill(&path, pos);
}

Status NtxIndex::Next(NtxPosition* pos) {
  // A position past either end stays there; stepping from it does nothing.
  if (!pos->valid) return Status::OK();
  if (pos->key.size() != key_size()) return Status::InvalidArgument(path() + ": foreign position");
  NtxTree& tree = *impl_->tree;
  tree.Trim();
  impl_->Remember(*pos);
  if (pos->generation == impl_->generation) {
    KPR_RETURN_IF_ERROR(Impl::Fail(tree.Next(&pos->path), pos));
    KPR_RETURN_IF_ERROR(impl_->Fill(&pos->path, pos));
    return impl_->CheckStep(/*forward=*/true, pos);
  }
  // The tree changed: find the item again, or the first one after it.
  NtxTree::Path path;
  // If the old item is still present, the lower bound lands on it and the code steps past it. If
  // it is gone, the lower bound is already the next item.
  KPR_RETURN_IF_ERROR(Impl::Fail(tree.LowerBound(pos->key, pos->recno, &path), pos));
  if (!path.empty()) {
    std::string key;
    uint32_t recno = 0;
    KPR_RETURN_IF_ERROR(Impl::Fail(tree.ItemAt(path, &key, &recno), pos));
    if (recno == pos->recno && key == pos->key) {
      KPR_RETURN_IF_ERROR(Impl::Fail(tree.Next(&path), pos));
    }
  }
  KPR_RETURN_IF_ERROR(impl_->Fill(&path, pos));
  return impl_->CheckStep(/*forward=*/true, pos);
}

Status NtxIndex::Prev(NtxPosition* pos) {
  if (!pos->valid) return Status::OK();
  if (pos->key.size() != key_size()) return Status::InvalidArgument(path() + ": foreign position");
  NtxTree& tree = *impl_->tree;
  tree.Trim();
  impl_->Remember(*pos);
  if (pos->generation == impl_->generation) {
    KPR_RETURN_IF_ERROR(Impl::Fail(tree.Prev(&pos->path), pos));
    KPR_RETURN_IF_ERROR(impl_->Fill(&pos->path, pos));
    return impl_->CheckStep(/*forward=*/false, pos);
  }
  // The tree changed: the item before the first one not below ours.
  NtxTree::Path path;
  KPR_RETURN_IF_ERROR(Impl::Fail(tree.LowerBound(pos->key, pos->recno, &path), pos));
  // When no item is at or above ours, the last item is the one before it.
  KPR_RETURN_IF_ERROR(Impl::Fail(path.empty() ? tree.Last(&path) : tree.Prev(&path), pos));
  KPR_RETURN_IF_ERROR(impl_->Fill(&path, pos));
  return impl_->CheckStep(/*forward=*/false, pos);
}

Status NtxIndex::Seek(std::string_view prefix, uint32_t min_recno, NtxPosition* pos) {
  if (prefix.size() > key_size()) {
    return Status::InvalidArgument(path() + ": search key longer than the index key");
  }
  NtxTree& tree = *impl_->tree;
  tree.Trim();
  // Keys cut to the prefix compare >= prefix exactly when the whole key is
  // >= the prefix padded with the lowest byte.
  std::string target(prefix);
  // For key size 4 and prefix "AB", target is "AB\0\0".
  target.resize(key_size(), '\0');
  const bool whole = prefix.size() == key_size();
  NtxTree::Path path;
  // Record numbers order only items whose whole keys are equal, so for a shorter prefix the bound
  // starts at record 0 and the loop below applies min_recno.
  KPR_RETURN_IF_ERROR(Impl::Fail(tree.LowerBound(target, whole ? min_recno : 0, &path), pos));
  if (!whole && min_recno > 0) {
    // Among keys starting with the prefix, skip records below min_recno.
    std::string key;
    uint32_t recno = 0;
    while (!path.empty()) {
      KPR_RETURN_IF_ERROR(Impl::Fail(tree.ItemAt(path, &key, &recno), pos));
      // The walk goes one item at a time. It stops at the first item outside the prefix or with a
      // record number of at least min_recno.
      if (key.compare(0, prefix.size(), prefix) != 0 || recno >= min_recno) break;
      KPR_RETURN_IF_ERROR(Impl::Fail(tree.Next(&path), pos));
    }
  }
  return impl_->Fill(&path, pos);
}

Status NtxIndex::Insert(std::string_view key, uint32_t recno) {
  if (!impl_->writable) return Status::InvalidArgument(path() + ": index is open read-only");
  if (key.size() != key_size()) return Status::InvalidArgument(path() + ": key of wrong size");
  KPR_RETURN_IF_ERROR(impl_->tree->BoundDirty());
  impl_->tree->Trim();
  // The number is raised before the change, so every position filled earlier finds its item again
  // instead of following a stale path.
  impl_->generation = NewGeneration();
  return impl_->tree->Insert(key, recno);
}

Status NtxIndex::Remove(std::string_view key, uint32_t recno) {
  if (!impl_->writable) return Status::InvalidArgument(path() + ": index is open read-only");
  if (key.size() != key_size()) return Status::InvalidArgument(path() + ": key of wrong size");
  KPR_RETURN_IF_ERROR(impl_->tree->BoundDirty());
  impl_->tree->Trim();
  impl_->generation = NewGeneration();
  return impl_->tree->Remove(key, recno);
}

Status NtxIndex::Flush() {
  if (!impl_->writable) return Status::OK();
  KPR_RETURN_IF_ERROR(impl_->tree->Flush());
  // version_ follows the header's counter, which the tree may have raised while writing.
  version_ = impl_->tree->header().version;
  return Status::OK();
}

Status NtxIndex::Sync() {
  if (!impl_->writable) return Status::OK();
  KPR_RETURN_IF_ERROR(Flush());
  return impl_->file->Sync();
}

Status NtxIndex::Verify(NtxKeyList* items) {
  if (items != nullptr && items->key_size() != key_size()) {
    return Status::InvalidArgument(path() + ": item list of another key size");
  }
  impl_->tree->Trim();
  return NtxVerifier(impl_->tree.get()).Run(items);
}

}  // namespace kpr
