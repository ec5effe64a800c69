// The index page cache on its own: pages written and dropped come back as
// written, though the raw windows it reads through still held them as
// they were.
#include "engine/ntx_page_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/support/memory_file_system.h"

namespace kpr::testing {
namespace {

constexpr size_t kPage = NtxGeometry::kPageSize;

TEST(NtxPageCacheTest, APageWrittenAndDroppedIsReadAgainAsWritten) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.CreateDir("/d").ok());
  std::unique_ptr<File> file;
  ASSERT_TRUE(fs.Open("/d/x.ntx", OpenMode::kCreateNew, &file).ok());
  // Forty pages, each filled with its own number.
  std::string bytes;
  for (int p = 0; p < 40; ++p) bytes += std::string(kPage, static_cast<char>('A' + p));
  ASSERT_TRUE(file->Write(0, bytes.data(), bytes.size()).ok());

  NtxPageCache cache(file.get(), 16);
  for (const uint32_t changed : {uint32_t{3} * kPage, uint32_t{20} * kPage}) {
    SCOPED_TRACE(changed / kPage);
    NtxPageCache::Page* page = nullptr;
    // Read through a window that also holds its neighbours.
    ASSERT_TRUE(cache.Get(changed, &page).ok());
    ASSERT_TRUE(cache.Get(changed + kPage, &page).ok());
    ASSERT_TRUE(cache.Get(changed, &page).ok());
    cache.MarkDirty(page);
    std::memset(page->data, 'z', kPage);
    ASSERT_TRUE(cache.WriteDirty().ok());
    cache.TrimTo(0);
    EXPECT_EQ(cache.resident(), 0u);
    ASSERT_TRUE(cache.Get(changed, &page).ok());
    EXPECT_EQ(std::string(page->data, kPage), std::string(kPage, 'z'));
    // The neighbour in the same window is as the file holds it.
    ASSERT_TRUE(cache.Get(changed + kPage, &page).ok());
    EXPECT_EQ(page->data[0], static_cast<char>('A' + changed / kPage + 1));
  }
}

}  // namespace
}  // namespace kpr::testing
