#include "engine/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace kpr {
namespace {

constexpr size_t kSmallPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// A fresh mapping of `bytes` (a multiple of the page it is made of). From a
// large page up it starts on a large page's boundary, so that all of it can
// be backed by them, and asks for them.
char* Map(size_t bytes) {
  const bool large = bytes >= kLargePage;
  const size_t slack = large ? kLargePage : 0;
  void* p = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(p);
  if (large) {
    const auto at = reinterpret_cast<uintptr_t>(start);
    char* aligned = start + (RoundUp(at, kLargePage) - at);
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    const size_t tail = static_cast<size_t>((start + bytes + slack) - (aligned + bytes));
    if (tail > 0) munmap(aligned + bytes, tail);
    start = aligned;
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are off or used up, small ones serve.
    (void)madvise(start, bytes, MADV_HUGEPAGE);
#endif
  }
  return start;
}

// Up to this, small pages; past it, large ones at once: a buffer that
// outgrows a few small pages is usually on its way to many, and each
// growth through small mappings would copy it into fresh pages again.
constexpr size_t kSmallMost = size_t{64} << 10;

size_t MappedSize(size_t n) {
  return n > kSmallMost ? RoundUp(n, kLargePage) : RoundUp(std::max<size_t>(n, 1), kSmallPage);
}

}  // namespace

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  if (data_ != nullptr) munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

LargeBuffer::LargeBuffer(const LargeBuffer& other) {
  reserve(other.size_);
  append(other.data_, other.size_);
}

LargeBuffer& LargeBuffer::operator=(const LargeBuffer& other) {
  if (this != &other) {
    clear();
    reserve(other.size_);
    append(other.data_, other.size_);
  }
  return *this;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void LargeBuffer::reserve(size_t n) {
  if (n <= capacity_) return;
  const size_t bytes = MappedSize(n);
  char* fresh = Map(bytes);
  if (size_ > 0) {
#ifdef MREMAP_FIXED
    // The pages written so far move to the head of the new mapping: the
    // kernel moves their tables instead of copying their bytes.
    if (capacity_ >= kLargePage) {
      void* moved = mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
      if (moved != MAP_FAILED) {
        data_ = fresh;
        capacity_ = bytes;
        return;
      }
    }
#endif
    std::memcpy(fresh, data_, size_);
  }
  const size_t size = size_;
  Release();
  data_ = fresh;
  size_ = size;
  capacity_ = bytes;
}

void LargeBuffer::append(const char* p, size_t n) {
  if (n == 0) return;
  if (size_ + n > capacity_) {
    // Bytes of this buffer itself stay readable across the growth.
    const bool own = p >= data_ && p < data_ + size_;
    const size_t at = own ? static_cast<size_t>(p - data_) : 0;
    reserve(std::max(size_ + n, capacity_ * 2));
    if (own) p = data_ + at;
  }
  std::memcpy(data_ + size_, p, n);
  size_ += n;
}

void LargeBuffer::resize_for_overwrite(size_t n) {
  if (n > capacity_) reserve(std::max(n, capacity_ * 2));
  size_ = n;
}

void* MapLargeRoom(size_t bytes) { return Map(RoundUp(bytes, kLargePage)); }

void UnmapLargeRoom(void* p, size_t bytes) { munmap(p, RoundUp(bytes, kLargePage)); }

}  // namespace kpr
