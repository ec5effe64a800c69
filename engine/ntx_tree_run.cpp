// NtxTree's shortcut for runs of changes in key order (a batch bringing a
// tag up to date): the finger, the leaf of the last change with the items
// just before and after it, lets the next insert or removal between those
// two go straight to the leaf instead of walking down from the root, and
// its place in the leaf starts the search there (the next key in order is
// usually right after it).
// Insert is here whole; Remove (in ntx_tree.cpp) tries RemoveInFinger
// first and sets the finger after a removal that changed only a leaf.
#include <string>

#include "engine/ntx_tree.h"

namespace kpr {

void NtxTree::SetFinger(const Path& path) {
  finger_.valid = false;
  finger_.path = path;
  finger_.has_low = finger_.has_high = false;
  // The deepest ancestor step past its first child holds the item before
  // the leaf; the deepest one before its rightmost child, the item after.
  for (size_t level = path.size() - 1; level-- > 0;) {
    if (finger_.has_low && finger_.has_high) break;
    Page* p = nullptr;
    // A page that cannot be read leaves no finger; the next walk from the
    // root meets the fault.
    if (!GetPage(path[level].first, &p).ok()) return;
    NtxPage page(p->data, &header_.geometry);
    const int i = path[level].second;
    if (!finger_.has_low && i > 0) {
      finger_.has_low = true;
      finger_.low_key.assign(page.key(i - 1));
      finger_.low_recno = page.recno(i - 1);
    }
    if (!finger_.has_high && i < page.count()) {
      finger_.has_high = true;
      finger_.high_key.assign(page.key(i));
      finger_.high_recno = page.recno(i);
    }
  }
  finger_.hint = path.back().second;
  finger_.valid = true;
}

bool NtxTree::InFinger(std::string_view key, uint32_t recno) const {
  return finger_.valid &&
         (!finger_.has_low || NtxCompare(finger_.low_key, finger_.low_recno, key, recno) < 0) &&
         (!finger_.has_high || NtxCompare(key, recno, finger_.high_key, finger_.high_recno) < 0);
}

Status NtxTree::Insert(std::string_view key, uint32_t recno) {
  const bool by_finger = InFinger(key, recno);
  if (by_finger) {
    // A leaf with room takes the item and nothing else changes.
    Page* p = nullptr;
    KPR_RETURN_IF_ERROR(GetPage(finger_.path.back().first, &p));
    NtxPage page(p->data, &header_.geometry);
    if (page.is_leaf() && page.count() < header_.geometry.max_items) {
      const int i = page.LowerBoundNear(key, recno, finger_.hint);
      if (i < page.count() && NtxCompare(page.key(i), page.recno(i), key, recno) == 0) {
        return Status::Corruption(file_->path() + ": record " + std::to_string(recno) +
                                  " is already in the index under the same key");
      }
      Dirty(p);
      page.Insert(i, 0, recno, key);
      finger_.hint = i + 1;
      return Status::OK();
    }
  }
  Path path;
  uint32_t offset = header_.root;
  bool leaf_full = true;
  if (by_finger) {
    // The walk from the root would end in this leaf.
    path = finger_.path;
    path.pop_back();
    offset = finger_.path.back().first;
  }
  while (true) {
    if (path.size() >= kMaxDepth) return Fault(offset, "the tree is too deep (a loop?)");
    Page* p = nullptr;
    KPR_RETURN_IF_ERROR(GetPage(offset, &p));
    NtxPage page(p->data, &header_.geometry);
    const int i = page.LowerBound(key, recno);
    if (i < page.count() && NtxCompare(page.key(i), page.recno(i), key, recno) == 0) {
      return Status::Corruption(file_->path() + ": record " + std::to_string(recno) +
                                " is already in the index under the same key");
    }
    path.emplace_back(offset, static_cast<uint16_t>(i));
    if (page.is_leaf()) {
      leaf_full = page.count() >= header_.geometry.max_items;
      break;
    }
    offset = page.child(i);
  }
  finger_.valid = false;
  KPR_RETURN_IF_ERROR(InsertAt(&path, path.size() - 1, 0, std::string(key), recno));
  // A split moves items between pages (a full leaf under the finger comes
  // here only to split); without one only the leaf changed.
  if (leaf_full) return Status::OK();
  SetFinger(path);
  finger_.hint = path.back().second + 1;
  return Status::OK();
}

Status NtxTree::RemoveInFinger(std::string_view key, uint32_t recno, bool* done) {
  *done = false;
  if (!InFinger(key, recno)) return Status::OK();
  const NtxGeometry& geo = header_.geometry;
  Page* p = nullptr;
  KPR_RETURN_IF_ERROR(GetPage(finger_.path.back().first, &p));
  NtxPage page(p->data, &geo);
  // A leaf that would fall below half full is refilled from a sibling or
  // merged, which moves items between pages: the walk from the root does
  // that. A leaf that is the root has no minimum.
  if (!page.is_leaf() || (finger_.path.size() > 1 && page.count() <= geo.half_page)) {
    return Status::OK();
  }
  // Every item between the bounds is in this leaf, so one missing here is
  // missing from the tree.
  const int i = page.LowerBoundNear(key, recno, finger_.hint);
  if (i >= page.count() || NtxCompare(page.key(i), page.recno(i), key, recno) != 0) {
    return Status::Corruption(file_->path() + ": record " + std::to_string(recno) +
                              " is not in the index under the given key");
  }
  Dirty(p);
  page.Erase(i);
  finger_.hint = i;
  // The bounds are items of other pages and stay; so does the path.
  *done = true;
  return Status::OK();
}

}  // namespace kpr
