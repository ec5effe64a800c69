// The B-tree of one open .ntx file: finding, walking and changing items.
//
// Items live in every page (not only the leaves). A place in the tree is a
// path from the root: one (page offset, index) step per level, where the
// index of every step but the last is the child slot taken and the index of
// the last step is the item. An empty path means "no item".
//
// Pages come through a bounded cache; every page is checked the first time
// it is read, and descents stop at kMaxDepth, so a damaged file gives
// Corruption rather than a crash or an endless walk. Changes stay in dirty
// pages until Flush.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file.h"
#include "engine/ntx_header.h"
#include "engine/ntx_page_cache.h"

namespace kpr {

class NtxTree {
 public:
  using Path = std::vector<std::pair<uint32_t, uint16_t>>;
  // Deeper than any tree of 2^32 bytes of pages can be.
  static constexpr size_t kMaxDepth = 32;
  static constexpr size_t kMaxDirtyPages = 1024;

  // raw_header: page 0 as read, kept so that Flush rewrites only our fields.
  NtxTree(File* file, const NtxHeader& header, const char* raw_header, uint64_t file_end,
          size_t cache_pages);

  const NtxHeader& header() const { return header_; }
  uint64_t file_end() const { return file_end_; }
  const std::string& file_path() const { return file_->path(); }

  Status First(Path* path);
  Status Last(Path* path);
  // REQUIRES: path at an item (as left by any call here, with no change to
  // the tree since). Moves to the following / preceding item.
  Status Next(Path* path);
  Status Prev(Path* path);
  // The first item >= (key, recno); key is key_size() long.
  Status LowerBound(std::string_view key, uint32_t recno, Path* path);
  // REQUIRES: path at an item.
  Status ItemAt(const Path& path, std::string* key, uint32_t* recno);

  // Corruption when the item is already there (Insert) or missing (Remove).
  // An insert or removal that falls in the leaf of the change before (as
  // the items of a batch, changed in key order, mostly do) goes there
  // without a walk down from the root (see ntx_tree_run.cpp).
  Status Insert(std::string_view key, uint32_t recno);
  Status Remove(std::string_view key, uint32_t recno);

  // Writes the changed pages, then the header with its version raised by
  // one; does nothing when nothing changed.
  Status Flush();
  // Keeps the cache within bounds; call between operations.
  void Trim() { cache_.Trim(); }
  // Before a change: when many pages wait to be written (a bulk change
  // touching a large part of the tree), writes them and keeps no more
  // clean pages than that, so that a bulk change works in a few megabytes
  // reused instead of fresh memory for every page it touches (which the
  // system must clear first). Changes in key order need only the pages
  // near the last one. The header is written at Flush as ever; the table
  // marks its tags untrusted before its first write, so a crash between
  // is rebuilt.
  Status BoundDirty() {
    if (cache_.dirty_count() <= kMaxDirtyPages) return Status::OK();
    KPR_RETURN_IF_ERROR(cache_.WriteDirty());
    cache_.TrimTo(kMaxDirtyPages);
    return Status::OK();
  }

  // A copy of the page at offset as the tree sees it (unflushed changes
  // included), without caching it. Not checked.
  Status ReadPage(uint32_t offset, char* dst);

 private:
  using Page = NtxPageCache::Page;

  Status Fault(uint32_t offset, const std::string& what) const;
  // The page at offset, checked on first use.
  Status GetPage(uint32_t offset, Page** page);
  Status Allocate(Page** page);
  void FreePage(uint32_t offset);
  void Dirty(Page* p) { cache_.MarkDirty(p); }

  Status DescendLeft(uint32_t offset, Path* path);
  Status DescendRight(uint32_t offset, Path* path);
  Status SettleForward(Path* path);
  Status SettleBackward(Path* path);

  // Inserts (child, key, recno) at the step path[level], splitting upwards.
  Status InsertAt(Path* path, size_t level, uint32_t child, std::string key, uint32_t recno);
  // Refills the page at path[level] from a sibling (evening the two out),
  // or merges it with one (*merged; path[level] then names the page that
  // holds the items, path[level - 1] its place in the parent).
  Status Refill(Path* path, size_t level, bool* merged);

  // The leaf of the last insert or removal: its path, and the items just
  // before and after it in the tree (the bounds of the keys it may hold;
  // absent at the ends). Dropped by any change that may move pages or
  // items between pages: a split, a refill or merge, a removal from a
  // branch page.
  struct Finger {
    bool valid = false;
    Path path;
    int hint = 0;  // where in the leaf the last change was
    bool has_low = false, has_high = false;
    std::string low_key, high_key;
    uint32_t low_recno = 0, high_recno = 0;
  };
  // Sets finger_ to path (ending at a leaf), its bounds read from the pages.
  void SetFinger(const Path& path);
  bool InFinger(std::string_view key, uint32_t recno) const;
  // A removal within the finger from a leaf that stays at least half full:
  // erases the item there and sets *done; leaves the tree alone and *done
  // false when the walk from the root is needed.
  Status RemoveInFinger(std::string_view key, uint32_t recno, bool* done);

  File* file_;
  NtxHeader header_;
  std::vector<char> raw_header_;
  uint64_t file_end_;  // end of the last whole page, including appended ones
  bool header_changed_ = false;
  NtxPageCache cache_;
  Finger finger_;
  char split_copy_[NtxGeometry::kPageSize];  // the page being split
};

}  // namespace kpr
