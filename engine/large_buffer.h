// A byte buffer for the tens of megabytes a bulk change holds: the records
// it will write, the before-images of its journal, a journal read back.
//
// Its room is mapped from the system rather than taken from the heap, and
// the system is asked to back it with large pages where it offers them.
// Each small page's first touch is a fault into the kernel; on a virtual
// machine that costs about 10 microseconds, so filling 100 MB of fresh
// 4 KB pages costs a third of a second, more than the work done in them.
// With 2 MB pages it is a few milliseconds. Growing moves the mapping
// instead of copying the bytes where the system allows it.
//
// Copies are deep, as a std::string's. Running out of memory throws
// std::bad_alloc, as the standard containers do.
#pragma once

#include <cstddef>
#include <string_view>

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

}  // namespace kpr
