/*
 * Holds one index file's pages in memory, keyed by file offset in pages_. Clean pages sit on a
 * recency list from newest_ to oldest_ and are dropped from its oldest end by TrimTo and
 * DropClean. MarkDirty takes a page off that list, so it cannot be dropped until WriteDirty writes
 * it and links it back as newest. A miss copies the page out of an aligned window of raw file
 * bytes, read whole and kept while recently used. Page memory is carved from blocks_ and reused
 * through spare_.
 */
#include "engine/ntx_page_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace kpr {
namespace {

constexpr size_t kPage = NtxGeometry::kPageSize;
constexpr size_t kMaxWriteRun = 256;  // pages per write
// Pages per block: the first block small (a table looked at reads a few
// pages), the later ones a large page's worth.
constexpr size_t kFirstBlockPages = 64;
// 2 MiB divided by the whole Page struct, links included, so a bit under 2048 pages per later
// block.
constexpr size_t kLastBlockPages = (size_t{2} << 20) / sizeof(NtxPageCache::Page);
static_assert(std::is_trivially_destructible_v<NtxPageCache::Page>,
              "pages are dropped with their blocks, never destroyed one by one");

}  // namespace

// A capacity below 16 is raised to 16, so even 0 keeps some clean pages.
NtxPageCache::NtxPageCache(File* file, size_t capacity_pages)
    : file_(file), capacity_(std::max<size_t>(capacity_pages, 16)) {}

NtxPageCache::~NtxPageCache() = default;  // pages are plain bytes in blocks_

void NtxPageCache::Link(Page* p) {
  p->older = newest_;
  p->newer = nullptr;
  if (newest_ != nullptr) newest_->newer = p;
  newest_ = p;
  if (oldest_ == nullptr) oldest_ = p;
}

// Works on either end of the list; clearing the links leaves no stale neighbours behind.
void NtxPageCache::Unlink(Page* p) {
  if (p->newer != nullptr) p->newer->older = p->older;
  if (p->older != nullptr) p->older->newer = p->newer;
  if (newest_ == p) newest_ = p->older;
  if (oldest_ == p) oldest_ = p->newer;
  p->newer = p->older = nullptr;
}

NtxPageCache::Page* NtxPageCache::Allocate(uint32_t offset) {
  Page* p;
  if (!spare_.empty()) {
    p = spare_.back();
    spare_.pop_back();
  } else {
    const size_t block_pages =
        blocks_.empty() ? 0 : blocks_.back().size() / sizeof(Page);
    // carved_ reaching the last block's size (0 before any block) starts a new block: the first
    // call makes a 64-page block.
    if (carved_ == block_pages) {
      const size_t pages = blocks_.empty() ? kFirstBlockPages : kLastBlockPages;
      blocks_.emplace_back();
      blocks_.back().resize_for_overwrite(pages * sizeof(Page));
      carved_ = 0;
    }
    // Placement new over uninitialized bytes; nothing ever runs a destructor, which the
    // static_assert allows.
    p = new (blocks_.back().data() + carved_++ * sizeof(Page)) Page;
  }
  p->offset = offset;
  p->dirty = false;
  p->checked = false;
  p->newer = p->older = nullptr;
  pages_.emplace(offset, p);
  return p;
}

// Does not unlink: callers unlink first, or never linked the page. Clearing last_ keeps Get's
// shortcut off a reused page.
void NtxPageCache::Release(Page* p) {
  pages_.erase(p->offset);
  if (last_ == p) last_ = nullptr;
  spare_.push_back(p);
}

Status NtxPageCache::Get(uint32_t offset, Page** page) {
  // Repeated hits on one page skip the map lookup and the recency update.
  if (last_ != nullptr && last_->offset == offset) {
    *page = last_;
    return Status::OK();
  }
  auto it = pages_.find(offset);
  if (it != pages_.end()) {
    Page* p = it->second;
    // Dirty pages are off the recency list, so only clean ones move to the newest end.
    if (!p->dirty) {
      Unlink(p);
      Link(p);
    }
    *page = last_ = p;
    return Status::OK();
  }

  // A miss.
  Page* p = Allocate(offset);
  Status s = ReadThrough(offset, p->data);
  if (!s.ok()) {
    // The page was never linked, so releasing it is enough.
    Release(p);
    return s;
  }
  Link(p);
  *page = last_ = p;
  return Status::OK();
}

Status NtxPageCache::ReadThrough(uint32_t offset, char* dst) {
  constexpr uint64_t kWindowBytes = kWindowPages * kPage;
  // With 16 pages per window, offset 40960 gives start 32768 and, below, at 8192.
  const uint64_t start = offset / kWindowBytes * kWindowBytes;
  Window* w = nullptr;
  for (Window& c : windows_) {
    if (c.bytes > 0 && c.start == start) w = &c;
  }
  if (w == nullptr) {
    w = &windows_[0];
    for (Window& c : windows_) {
      // The least recently stamped window is overwritten.
      if (c.used < w->used) w = &c;
    }
    w->data.resize(kWindowBytes);
    // Zeroed before the read so a failed read leaves the window empty.
    w->bytes = 0;
    size_t got = 0;
    KPR_RETURN_IF_ERROR(file_->Read(start, kWindowBytes, w->data.data(), &got));
    w->start = start;
    w->bytes = got;
  }
  w->used = ++window_clock_;
  const uint64_t at = offset - start;
  // A short read near the file end leaves part of the window unfilled.
  if (at + kPage > w->bytes) {
    return Status::Corruption(file_->path() + ": page at offset " + std::to_string(offset) +
                              " lies past the end of the file");
  }
  std::memcpy(dst, w->data.data() + at, kPage);
  return Status::OK();
}

// Neither adds a page nor changes recency, though it may load a window.
Status NtxPageCache::Peek(uint32_t offset, char* dst) {
  auto it = pages_.find(offset);
  if (it != pages_.end()) {
    std::memcpy(dst, it->second->data, kPage);
    return Status::OK();
  }
  return ReadThrough(offset, dst);
}

NtxPageCache::Page* NtxPageCache::Create(uint32_t offset) {
  Page* p;
  auto it = pages_.find(offset);
  if (it != pages_.end()) {
    p = it->second;
  } else {
    p = Allocate(offset);
    Link(p);
  }
  MarkDirty(p);
  p->checked = false;
  std::memset(p->data, 0, kPage);
  return p;
}

void NtxPageCache::MarkDirty(Page* p) {
  if (p->dirty) return;
  Unlink(p);
  p->dirty = true;
  ++dirty_count_;
}

Status NtxPageCache::WriteDirty() {
  std::vector<Page*> dirty;
  dirty.reserve(dirty_count_);
  for (auto& [offset, page] : pages_) {
    if (page->dirty) dirty.push_back(page);
  }
  std::sort(dirty.begin(), dirty.end(),
            [](const Page* a, const Page* b) { return a->offset < b->offset; });
  buffer_.resize(kMaxWriteRun * kPage);
  size_t i = 0;
  // Offsets 1024, 2048, 3072 and 8192 give one 3-page write, then a 1-page write.
  while (i < dirty.size()) {
    size_t run = 1;
    while (i + run < dirty.size() && run < kMaxWriteRun &&
           dirty[i + run]->offset == dirty[i]->offset + run * kPage) {
      ++run;
    }
    for (size_t k = 0; k < run; ++k) {
      std::memcpy(buffer_.data() + k * kPage, dirty[i + k]->data, kPage);
    }
    // A window holding any of these pages would go stale.
    const uint64_t from = dirty[i]->offset, to = from + run * kPage;
    // Overlapping windows are emptied before the write so a later miss reads the new bytes.
    for (Window& w : windows_) {
      if (w.bytes > 0 && w.start < to && from < w.start + w.bytes) w.bytes = 0;
    }
    KPR_RETURN_IF_ERROR(file_->Write(dirty[i]->offset, buffer_.data(), run * kPage));
    // Pages turn clean only after their run is written; runs written earlier stay clean on a later
    // failure.
    for (size_t k = 0; k < run; ++k) {
      Page* p = dirty[i + k];
      p->dirty = false;
      --dirty_count_;
      Link(p);
    }
    i += run;
  }
  return Status::OK();
}

void NtxPageCache::Trim() { TrimTo(capacity_); }

void NtxPageCache::TrimTo(size_t clean_pages) {
  while (pages_.size() - dirty_count_ > clean_pages && oldest_ != nullptr) {
    Page* p = oldest_;
    Unlink(p);
    Release(p);
  }
}

void NtxPageCache::DropClean() {
  while (oldest_ != nullptr) {
    Page* p = oldest_;
    Unlink(p);
    Release(p);
  }
}

}  // namespace kpr
