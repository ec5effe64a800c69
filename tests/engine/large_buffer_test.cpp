// The large buffer keeps every byte as it grows: from a few bytes, across
// the size where it starts to ask for large pages, and from one large
// mapping to the next (where the pages are moved, not copied).
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

#include "engine/large_buffer.h"

namespace kpr::testing {
namespace {

// Bytes that differ from their neighbours, so a lost or shifted piece shows.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

TEST(LargeBufferTest, KeepsItsBytesAsItGrowsPastEachMapping) {
  LargeBuffer buffer;
  std::string expected;
  // Pieces of odd sizes up to 9 MB: small mappings, the first large one,
  // then large ones grown by moving.
  for (unsigned piece = 0; expected.size() < (size_t{9} << 20); ++piece) {
    const std::string p = Pattern(4093 + piece * 37'001, piece);
    buffer.append(p);
    expected += p;
    ASSERT_EQ(buffer.size(), expected.size());
    ASSERT_GE(buffer.capacity(), buffer.size());
  }
  EXPECT_TRUE(buffer.view() == expected);
}

TEST(LargeBufferTest, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  LargeBuffer a;
  a.append(Pattern(3u << 20, 7));
  LargeBuffer b = a;
  b.data()[0] = static_cast<char>(~b.data()[0]);
  EXPECT_NE(a.data()[0], b.data()[0]);
  EXPECT_TRUE(std::string_view(a).substr(1) == std::string_view(b).substr(1));

  LargeBuffer c = std::move(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(c.size(), size_t{3} << 20);
  a = c;  // a moved-from buffer takes a copy again
  EXPECT_TRUE(a.view() == c.view());
}

TEST(LargeBufferTest, AppendsFromItselfAcrossGrowthAndResizesKeepThePrefix) {
  LargeBuffer buffer;
  buffer.append(Pattern(1u << 20, 3));
  const std::string before(buffer.view());
  // Appending its own first half forces growth while reading from it.
  buffer.append(buffer.data(), buffer.size());
  ASSERT_EQ(buffer.size(), size_t{2} << 20);
  EXPECT_TRUE(buffer.view().substr(0, 1u << 20) == before);
  EXPECT_TRUE(buffer.view().substr(1u << 20) == before);

  buffer.resize_for_overwrite(size_t{5} << 20);
  EXPECT_TRUE(buffer.view().substr(0, 1u << 20) == before);
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_GE(buffer.capacity(), size_t{5} << 20);
}

// A container on large-page room keeps its elements as it grows from the
// heap onto mapped room and past several mappings, and gives it back.
TEST(LargePageAllocatorTest, AVectorGrowsFromTheHeapOntoMappedRoom) {
  std::vector<std::string, LargePageAllocator<std::string>> texts;
  for (int i = 0; i < 300000; ++i) texts.push_back("line " + std::to_string(i));
  ASSERT_GT(texts.capacity() * sizeof(std::string), size_t{4} << 20);
  for (int i = 0; i < 300000; i += 997) EXPECT_EQ(texts[static_cast<size_t>(i)], "line " + std::to_string(i));
  auto copy = texts;
  texts.clear();
  texts.shrink_to_fit();
  EXPECT_EQ(copy.back(), "line 299999");
}

}  // namespace
}  // namespace kpr::testing
