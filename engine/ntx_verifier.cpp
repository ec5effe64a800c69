/*
 * Checks a whole tree by reading every page through NtxTree::ReadPage, which copies each page with
 * unflushed changes included and does not cache it. Visit walks depth-first from the root, and
 * CheckFreeList then follows the free list. The walk and the list check share state kept across
 * calls: tree_pages_ holds every page reached, so a free page found in the tree can be caught, and
 * previous_key_ / previous_recno_ hold the last item seen, so order is checked across page
 * boundaries. Run resets none of this state.
 */
#include "engine/ntx_verifier.h"

namespace kpr {

Status NtxVerifier::Fault(uint32_t offset, const std::string& what) const {
  return Status::Corruption(tree_->file_path() + ": index page at offset " +
                            std::to_string(offset) + ": " + what);
}

Status NtxVerifier::Run(NtxKeyList* items) {
  items_ = items;
  KPR_RETURN_IF_ERROR(Visit(tree_->header().root, 1));
  return CheckFreeList();
}

// Items come out in key order because child i is visited before item i and the last child after
// the last item: with n = 2 the order is child 0, item 0, child 1, item 1, child 2.
Status NtxVerifier::Visit(uint32_t offset, size_t depth) {
  if (depth > NtxTree::kMaxDepth) return Fault(offset, "the tree is too deep (a loop?)");
  // A repeated offset means a loop, or two parents sharing a child.
  if (!tree_pages_.insert(offset).second) return Fault(offset, "page is reached twice");
  char data[NtxGeometry::kPageSize];
  KPR_RETURN_IF_ERROR(tree_->ReadPage(offset, data));
  const NtxGeometry& geo = tree_->header().geometry;
  NtxPage page(data, &geo);
  const std::string why = page.Check(tree_->file_end());
  if (!why.empty()) return Fault(offset, why);
  const int n = page.count();
  // Only the root may be empty, and then only as a leaf, which is the empty tree.
  if (n == 0 && depth > 1) return Fault(offset, "page below the root holds no items");
  if (n == 0 && !page.is_leaf()) return Fault(offset, "root without items has a child");
  if (page.is_leaf()) {
    // The first leaf reached fixes the depth that every later leaf must match.
    if (leaf_depth_ == 0) leaf_depth_ = depth;
    if (leaf_depth_ != depth) return Fault(offset, "leaves lie at different depths");
  }
  for (int i = 0; i <= n; ++i) {
    if (!page.is_leaf()) KPR_RETURN_IF_ERROR(Visit(page.child(i), depth + 1));
    if (i == n) break;
    const std::string_view key = page.key(i);
    const uint32_t recno = page.recno(i);
    // Equal (key, recno) pairs count as out of order too, since the comparison is >= 0.
    if (have_previous_ && NtxCompare(previous_key_, previous_recno_, key, recno) >= 0) {
      return Fault(offset, "item " + std::to_string(i) + " (record " + std::to_string(recno) +
                               ") is out of order");
    }
    have_previous_ = true;
    previous_key_.assign(key);
    previous_recno_ = recno;
    if (items_ != nullptr) items_->Add(key, recno);
  }
  return Status::OK();
}

// Each free page holds the offset of the next one in its first four bytes, and 0 ends the list.
// Offsets are checked for alignment and range before any read.
Status NtxVerifier::CheckFreeList() {
  const uint64_t pages = tree_->file_end() / NtxGeometry::kPageSize;
  std::unordered_set<uint32_t> seen;
  uint32_t offset = tree_->header().free_head;
  while (offset != 0) {
    if (offset % NtxGeometry::kPageSize != 0 || offset >= tree_->file_end()) {
      return Status::Corruption(tree_->file_path() + ": free page offset " +
                                std::to_string(offset) + " is not a page inside the file");
    }
    if (tree_pages_.count(offset) != 0) return Fault(offset, "free page is also in the tree");
    // A list with more entries than the file has pages must repeat one, even if the set check has
    // not yet caught it.
    if (!seen.insert(offset).second || seen.size() > pages) {
      return Fault(offset, "the free page list runs in a circle");
    }
    char data[NtxGeometry::kPageSize];
    KPR_RETURN_IF_ERROR(tree_->ReadPage(offset, data));
    offset = NtxGet32(data);
  }
  return Status::OK();
}

}  // namespace kpr
