// A byte buffer for the tens of megabytes a bulk change holds: the records
// it will write, the before-images of its journal, a journal read back.
//
// Its room is mapped from the system rather than taken from the heap, and
// the system is asked to back it with large pages where it offers them.
// Each small page's first touch is a fault into the kernel; on a virtual
// machine that costs about 10 microseconds, so filling 100 MB of fresh
// 4 KB pages costs a third of a second, more than the work done in them.
// With 2 MB pages it is a few milliseconds. Past 64 KB the room is taken
// in whole large pages; growing moves the mapping instead of copying the
// bytes where the system allows it.
//
// Copies are deep, as a std::string's. Running out of memory throws
// std::bad_alloc, as the standard containers do.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>

namespace kpr {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer();
  LargeBuffer(const LargeBuffer& other);
  LargeBuffer& operator=(const LargeBuffer& other);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;

  const char* data() const { return data_; }
  char* data() { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }

  // Room for at least n bytes without growing again (only address space
  // until the bytes are written).
  void reserve(size_t n);
  void append(const char* p, size_t n);
  void append(std::string_view s) { append(s.data(), s.size()); }
  // n bytes; those past the old size are left as they are, to be written
  // over by the caller.
  void resize_for_overwrite(size_t n);
  void clear() { size_ = 0; }

 private:
  void Release();

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes mapped
};

// The same room for an array of plain values (record numbers, sort
// records), growing as a std::vector does but without its zeroing.
template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  const T* data() const { return reinterpret_cast<const T*>(bytes_.data()); }
  T* data() { return reinterpret_cast<T*>(bytes_.data()); }
  size_t size() const { return bytes_.size() / sizeof(T); }
  bool empty() const { return bytes_.empty(); }
  const T& operator[](size_t i) const { return data()[i]; }
  T& operator[](size_t i) { return data()[i]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }

  void reserve(size_t n) { bytes_.reserve(n * sizeof(T)); }
  void push_back(const T& v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof(T)); }
  // n values; those past the old size are left for the caller to write.
  void resize_for_overwrite(size_t n) { bytes_.resize_for_overwrite(n * sizeof(T)); }
  void clear() { bytes_.clear(); }

 private:
  LargeBuffer bytes_;
};

// Room for a standard container that grows to megabytes (the lines of a
// bank statement and their preview): from a large page's worth up it is
// mapped as LargeBuffer's is, below that it comes from the heap.
// Running out of memory throws std::bad_alloc.
void* MapLargeRoom(size_t bytes);
void UnmapLargeRoom(void* p, size_t bytes);
inline constexpr size_t kLargeRoomFrom = size_t{2} << 20;

template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}  // NOLINT: as std::allocator converts
  T* allocate(size_t n) {
    if (n * sizeof(T) < kLargeRoomFrom) return std::allocator<T>().allocate(n);
    return static_cast<T*>(MapLargeRoom(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kLargeRoomFrom) return std::allocator<T>().deallocate(p, n);
    UnmapLargeRoom(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

}  // namespace kpr
