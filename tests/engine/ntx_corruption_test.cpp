// Damaged .ntx files: every call gives OK or Corruption, never a crash or a
// walk without end, and Open or Verify names the damage. The files are
// built and damaged in memory.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ntx_index.h"
#include "tests/support/memory_file_system.h"

namespace kpr {
namespace {

using testing::MemoryFileSystem;

// Keys are eight decimal digits wide, matching Key's format.
constexpr uint16_t kKeySize = 8;
constexpr int kItems = 4000;  // three levels with 54 items a page

// Zero-padded, so byte order is numeric order. For example, Key(17) gives "00000017", and even
// kItems + 5 fits in eight digits.
std::string Key(int k) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%08d", k);
  return buf;
}

// Little-endian: the byte at at is the low byte.
uint16_t Get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               (static_cast<unsigned char>(b[at + 1]) << 8));
}
// Two little-endian halves, with the low half first.
uint32_t Get32(const std::string& b, size_t at) {
  return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}
void Put16(std::string* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<char>(v & 0xFF);
  (*b)[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string* b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// The 32-bit value at header byte 4, which these tests treat as the root page's file offset.
uint32_t Root(const std::string& b) { return Get32(b, 4); }
// File offset of item i of the page at page.
size_t Slot(const std::string& b, uint32_t page, int i) { return page + Get16(b, page + 2 + 2 * i); }
// The first four bytes of an item are read as its child page's offset. The key starts at byte 8 of
// the item, as the "keys out of order" case writes it.
uint32_t Child(const std::string& b, uint32_t page, int i) { return Get32(b, Slot(b, page, i)); }

// The only outcomes any call on a damaged file may give.
bool OkOrCorruption(const Status& s) { return s.ok() || s.IsCorruption(); }

// Runs every kind of call on the index at path; each must give OK or
// Corruption. Returns Verify's status.
Status Exercise(FileSystem* fs, const std::string& path) {
  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(fs, path, true, &index);
  // An Open failure is returned as it is, so damage that Open refuses counts as reported.
  if (!s.ok()) return s;
  for (bool forward : {true, false}) {
    NtxPosition pos;
    Status w = forward ? index->First(&pos) : index->Last(&pos);
    // The 3 * kItems cap ends a walk that neither fails nor finishes, so a cycle in a damaged tree
    // cannot hang the test.
    for (int n = 0; w.ok() && pos.valid && n < 3 * kItems; ++n) {
      w = forward ? index->Next(&pos) : index->Prev(&pos);
    }
    EXPECT_TRUE(OkOrCorruption(w)) << w.ToString();
  }
  // Seeks the first, a middle and the last key, then one after every key.
  for (int k : {0, 1234, kItems - 1, kItems + 5}) {
    NtxPosition pos;
    Status seek = index->Seek(Key(k), 0, &pos);
    EXPECT_TRUE(OkOrCorruption(seek)) << seek.ToString();
    if (seek.ok() && pos.valid) {
      EXPECT_TRUE(OkOrCorruption(index->Next(&pos)));
    }
  }
  for (int k : {17, 2000, 3999}) {
    // Items were built as Key(k) with record k + 1, so this removes an existing item.
    const Status r = index->Remove(Key(k), k + 1);
    EXPECT_TRUE(OkOrCorruption(r)) << r.ToString();
    // Sixty inserts of one key is more than the 54 items a page holds, so the inserts must split
    // pages in the damaged tree.
    for (int j = 0; j < 60; ++j) {
      const Status ins = index->Insert(Key(k), 100000 + j);
      EXPECT_TRUE(OkOrCorruption(ins)) << ins.ToString();
    }
  }
  // Verify's status is the result, so the caller can check that the damage is named.
  return index->Verify(nullptr);
}

class NtxCorruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NtxKeyList items(kKeySize);
    for (int k = 0; k < kItems; ++k) items.Add(Key(k), k + 1);
    NtxMeta meta;
    meta.expression = "KEY";
    meta.key_size = kKeySize;
    ASSERT_TRUE(fs_.CreateDir("/index").ok());
    ASSERT_TRUE(NtxIndex::Build(&fs_, good_, meta, &items).ok());
    bytes_ = fs_.ReadFileBytes(good_);
    // The undamaged file must pass every call, so any Corruption found later comes from the damage
    // made in that case.
    ASSERT_TRUE(Exercise(&fs_, good_).ok());  // the undamaged file passes
    bytes_ = fs_.ReadFileBytes(good_);        // (before the exercise's changes: not flushed)
  }

  MemoryFileSystem fs_;
  const std::string good_ = "/index/good.ntx";
  const std::string bad_ = "/index/bad.ntx";
  std::string bytes_;
};

TEST_F(NtxCorruptionTest, DamageIsReported) {
  // These values are read from the undamaged bytes before any case runs, and the lambdas capture
  // them by reference.
  const uint32_t root = Root(bytes_);
  const uint32_t size = static_cast<uint32_t>(bytes_.size());
  const uint32_t child0 = Child(bytes_, root, 0);
  // open_fails marks header damage that Open itself must refuse. The other cases pass Open and
  // must be caught by a walk, a change or Verify.
  struct Case {
    const char* name;
    bool open_fails;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"signature", true, [](std::string* b) { Put16(b, 0, 0x4242); }},
      {"key size zero", true, [](std::string* b) { Put16(b, 14, 0); }},
      {"item size", true, [](std::string* b) { Put16(b, 12, 99); }},
      {"max items beyond a page", true, [](std::string* b) { Put16(b, 18, 500); }},
      {"half page zero", true, [](std::string* b) { Put16(b, 20, 0); }},
      {"root not page aligned", true, [&](std::string* b) { Put32(b, 4, root + 7); }},
      {"root past the end", true, [&](std::string* b) { Put32(b, 4, size + 1024); }},
      {"root is the header", true, [](std::string* b) { Put32(b, 4, 0); }},
      {"free list past the end", true, [&](std::string* b) { Put32(b, 8, size + 4096); }},
      {"expression unterminated", true, [](std::string* b) { b->replace(22, 256, 256, 'A'); }},
      {"truncated inside the header", true, [](std::string* b) { b->resize(1000); }},
      {"truncated to the header", true, [](std::string* b) { b->resize(1024); }},
      {"truncated inside the root", true, [&](std::string* b) { b->resize(size - 100); }},
      {"root item count too large", false, [&](std::string* b) { Put16(b, root, 0xFFFF); }},
      {"root slot outside the page", false, [&](std::string* b) { Put16(b, root + 2, 1020); }},
      {"root slot used twice", false,
       [&](std::string* b) { Put16(b, root + 4, Get16(*b, root + 2)); }},
      {"child not page aligned", false,
       [&](std::string* b) { Put32(b, Slot(*b, root, 0), child0 + 7); }},
      {"child past the end", false,
       [&](std::string* b) { Put32(b, Slot(*b, root, 0), size + 1024 * 8); }},
      {"child is the root", false, [&](std::string* b) { Put32(b, Slot(*b, root, 0), root); }},
      {"grandchild is the root", false,
       [&](std::string* b) { Put32(b, Slot(*b, child0, 1), root); }},
      {"two parents share a page", false,
       [&](std::string* b) { Put32(b, Slot(*b, root, 1), child0); }},
      {"leaf given a child", false,
       [&](std::string* b) {
         // The first leaf under child0; its fourth item's child field is pointed at the root.
         const uint32_t leaf = Child(*b, child0, 0);
         Put32(b, Slot(*b, leaf, 3), root);
       }},
      {"keys out of order", false,
       [&](std::string* b) {
         // Byte 8 of item 2 is its key's first byte. Item 2 holds "00000002" here, and this makes
         // it "90000002", which is above item 3's "00000003".
         const uint32_t leaf = Child(*b, child0, 0);
         (*b)[Slot(*b, leaf, 2) + 8] = '9';
       }},
      {"leaf zeroed", false,
       [&](std::string* b) { b->replace(Child(*b, child0, 2), 1024, 1024, '\0'); }},
      {"free page points at itself", false,
       [&](std::string* b) {
         // Appends a zeroed page at the old end, points the free list at it, and makes its first
         // four bytes point back at itself: a one-page cycle.
         b->append(1024, '\0');
         Put32(b, 8, size);
         // Written at offset size, which is where the appended page begins.
         Put32(b, size, size);
       }},
      {"free list leads into the tree", false, [&](std::string* b) { Put32(b, 8, child0); }},
  };
  // Each case starts from a fresh copy of the undamaged bytes, so no case's damage carries into
  // the next.
  for (const Case& c : cases) {
    std::string damaged = bytes_;
    c.damage(&damaged);
    fs_.WriteFileBytes(bad_, damaged);
    const Status s = Exercise(&fs_, bad_);
    EXPECT_TRUE(s.IsCorruption()) << c.name << ": " << s.ToString();
    // The message must contain the damaged file's path.
    EXPECT_NE(s.message().find(bad_), std::string::npos) << c.name << ": " << s.message();
    std::unique_ptr<NtxIndex> index;
    // A read-only open must fail exactly for the cases marked open_fails.
    EXPECT_EQ(NtxIndex::Open(&fs_, bad_, false, &index).ok(), !c.open_fails)
        << c.name;
  }
}

// A slot table entry that points between two slots is inside the page and
// used once, yet its item overlaps a neighbour's, so writing one changes the
// other in a tree that had passed the check. Each is refused when the page
// is first read, before any change.
TEST_F(NtxCorruptionTest, SlotBetweenSlotsIsRefused) {
  const uint32_t root = Root(bytes_);
  const uint32_t leaf = Child(bytes_, Child(bytes_, root, 0), 0);
  // The header's count at byte 18. The slot table's entries run from 0 through this count, so
  // entry max_items is the last one.
  const int max_items = Get16(bytes_, 18);
  const struct {
    const char* name;
    uint32_t page;
    int entry;
    int shift;
  } cases[] = {
      {"root item one byte on", root, 0, 1},
      {"root's last free slot one byte back", root, max_items, -1},
      {"leaf item half a slot on", leaf, 2, (kKeySize + 8) / 2},
      {"leaf rightmost slot one byte on", leaf, Get16(bytes_, leaf), 1},
  };
  for (const auto& c : cases) {
    std::string damaged = bytes_;
    // Byte offset of the slot-table entry. Adding shift to it moves where that item is taken to
    // start.
    const size_t entry = c.page + 2 + 2 * c.entry;
    Put16(&damaged, entry, static_cast<uint16_t>(Get16(damaged, entry) + c.shift));
    fs_.WriteFileBytes(bad_, damaged);
    std::unique_ptr<NtxIndex> index;
    // The header is untouched, so Open must succeed; only Verify, reading the page, can catch the
    // shifted slot.
    ASSERT_TRUE(NtxIndex::Open(&fs_, bad_, true, &index).ok()) << c.name;
    const Status s = index->Verify(nullptr);
    EXPECT_TRUE(s.IsCorruption()) << c.name << ": " << s.ToString();
    EXPECT_NE(s.message().find("is not the start of a slot"), std::string::npos)
        << c.name << ": " << s.message();
    EXPECT_NE(s.message().find(bad_), std::string::npos) << c.name << ": " << s.message();
  }
}

// A page reached from more than one parent gives its items again, so a walk
// would go on far past the items the index holds. Each step must end on a
// later item (an earlier one, backwards), or the walk ends in Corruption.
TEST_F(NtxCorruptionTest, WalkOverAPageReachedTwiceEnds) {
  const uint32_t root = Root(bytes_);
  const uint32_t child0 = Child(bytes_, root, 0);
  const uint32_t leaf0 = Child(bytes_, child0, 0);
  // Sets all count + 1 child fields of page to the same page, so that page is reached several
  // times.
  auto every_child = [](std::string* b, uint32_t page, uint32_t to) {
    for (int i = 0; i <= Get16(*b, page); ++i) Put32(b, Slot(*b, page, i), to);
  };
  const struct {
    const char* name;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"every child of the root is its first", [&](std::string* b) { every_child(b, root, child0); }},
      {"every child of a branch is its first leaf",
       [&](std::string* b) { every_child(b, child0, leaf0); }},
      {"both",
       [&](std::string* b) {
         every_child(b, root, child0);
         every_child(b, child0, leaf0);
       }},
  };
  for (const auto& c : cases) {
    std::string damaged = bytes_;
    c.damage(&damaged);
    fs_.WriteFileBytes(bad_, damaged);
    std::unique_ptr<NtxIndex> index;
    ASSERT_TRUE(NtxIndex::Open(&fs_, bad_, false, &index).ok()) << c.name;
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (forward ? ", forwards" : ", backwards"));
      NtxPosition pos;
      Status s = forward ? index->First(&pos) : index->Last(&pos);
      int steps = 0;
      // steps <= kItems caps the loop, so a walk that keeps returning items still ends.
      while (s.ok() && pos.valid && steps <= kItems) {
        s = forward ? index->Next(&pos) : index->Prev(&pos);
        ++steps;
      }
      EXPECT_TRUE(s.IsCorruption()) << s.ToString();
      EXPECT_NE(s.message().find(bad_), std::string::npos) << s.message();
      // Fewer steps than the index holds items shows the walk stopped on the repeat rather than at
      // the cap.
      EXPECT_LT(steps, kItems);
      // After the Corruption, the position is no longer usable.
      EXPECT_FALSE(pos.valid);
    }
  }
}

TEST_F(NtxCorruptionTest, RandomDamageNeverCrashes) {
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = bytes_;
    const int flips = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < flips; ++i) {
      // Mostly the structural bytes at the start of pages and the header.
      const size_t page = rng() % (damaged.size() / 1024);
      // One flip in three lands anywhere in its page; the other two land in the page's first 64
      // bytes.
      const size_t at = page * 1024 + (rng() % 3 == 0 ? rng() % 1024 : rng() % 64);
      damaged[at] = static_cast<char>(rng());
    }
    // One round in ten also truncates the file to a random length, which may be zero.
    if (rng() % 10 == 0) damaged.resize(rng() % damaged.size());
    fs_.WriteFileBytes(bad_, damaged);
    const Status s = Exercise(&fs_, bad_);
    // Random flips may leave the file valid, so OK is accepted as well as Corruption.
    EXPECT_TRUE(OkOrCorruption(s)) << "round " << round << ": " << s.ToString();
  }
}

}  // namespace
}  // namespace kpr
