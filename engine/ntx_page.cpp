/*
 * Page geometry and in-page edits for .ntx pages. A page holds a 2-byte item count, a table of
 * max_items + 1 slot offsets, and fixed-size slots, each with a child page offset, a record number
 * and a key. Items are reordered by moving table entries, never slot contents: Insert takes the
 * slot named by the first unused entry, and Erase moves its slot's entry to the end of the used
 * part. Check reports the first structural fault in a page read from a file.
 */
#include "engine/ntx_page.h"

#include <bitset>

namespace kpr {

NtxGeometry NtxGeometry::ForKeySize(uint16_t key_size) {
  NtxGeometry g;
  g.key_size = key_size;
  g.item_size = static_cast<uint16_t>(key_size + 8);
  // count (2 bytes) + (M + 1) slot table entries (2 bytes) + (M + 1) items.
  const int per_item = key_size + 10;
  // Example for key size 8: per_item is 18, 1022 / 18 = 56, minus 1 is 55, which becomes 54 below,
  // so half_page is 27.
  int max = key_size == 0 ? 0 : static_cast<int>(kPageSize - 2) / per_item - 1;
  if (max % 2 != 0) --max;
  // A page with fewer than two items cannot split, so such key sizes get 0, which Build rejects.
  if (max < 2) max = 0;
  g.max_items = static_cast<uint16_t>(max);
  g.half_page = static_cast<uint16_t>(max / 2);
  return g;
}

void NtxPage::SetItem(int i, std::string_view key, uint32_t recno) {
  char* s = slot(i);
  NtxPut32(s + 4, recno);
  std::memcpy(s + 8, key.data(), geo_->key_size);
}

namespace {

// First index in [lo, hi) whose item is >= (key, recno); hi when none is.
int LowerBoundIn(const NtxPage& page, std::string_view key, uint32_t recno, int lo, int hi) {
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (NtxCompare(page.key(mid), page.recno(mid), key, recno) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

int NtxPage::LowerBoundNear(std::string_view key, uint32_t recno, int hint) const {
  const int n = count();
  if (hint < 0 || hint > n) return LowerBoundIn(*this, key, recno, 0, n);
  // The answer lies at or before hint - 1 here. Searching [0, hint - 1) returns hint - 1 when
  // nothing earlier qualifies.
  if (hint > 0 && NtxCompare(this->key(hint - 1), this->recno(hint - 1), key, recno) >= 0) {
    return LowerBoundIn(*this, key, recno, 0, hint - 1);
  }
  // The hint is the answer when its own item qualifies and the one before it does not.
  if (hint == n || NtxCompare(this->key(hint), this->recno(hint), key, recno) >= 0) return hint;
  return LowerBoundIn(*this, key, recno, hint + 1, n);
}

int NtxPage::LowerBound(std::string_view key, uint32_t recno) const {
  return LowerBoundIn(*this, key, recno, 0, count());
}

void NtxPage::Clear() {
  std::memset(data_, 0, NtxGeometry::kPageSize);
  const uint32_t begin = geo_->slots_begin();
  for (int i = 0; i <= geo_->max_items; ++i) {
    // Entry i starts out pointing at slot i.
    NtxPut16(data_ + 2 + 2 * i, static_cast<uint16_t>(begin + i * geo_->item_size));
  }
}

void NtxPage::Insert(int i, uint32_t child, uint32_t recno, std::string_view key) {
  const int n = count();
  char* table = data_ + 2;
  // Entries 0..n name the n items and the rightmost child, so entry n + 1 names an unused slot;
  // the page must hold fewer than max_items items.
  const uint16_t free_slot = NtxGet16(table + 2 * (n + 1));
  // Entries i..n (items and the rightmost child) move up by one.
  std::memmove(table + 2 * (i + 1), table + 2 * i, 2 * static_cast<size_t>(n + 1 - i));
  NtxPut16(table + 2 * i, free_slot);
  char* s = data_ + free_slot;
  // A child stored with item i holds the keys below that item.
  NtxPut32(s, child);
  NtxPut32(s + 4, recno);
  std::memcpy(s + 8, key.data(), geo_->key_size);
  NtxPut16(data_, static_cast<uint16_t>(n + 1));
}

void NtxPage::Erase(int i) {
  const int n = count();
  char* table = data_ + 2;
  const uint16_t freed = NtxGet16(table + 2 * i);
  std::memmove(table + 2 * i, table + 2 * (i + 1), 2 * static_cast<size_t>(n - i));
  // The freed slot becomes the first unused entry, where the next Insert takes it.
  NtxPut16(table + 2 * n, freed);
  std::memset(data_ + freed, 0, geo_->item_size);
  NtxPut16(data_, static_cast<uint16_t>(n - 1));
}

void NtxPage::Extract(std::vector<NtxItem>* items) const {
  const int n = count();
  for (int i = 0; i < n; ++i) items->push_back({child(i), recno(i), std::string(key(i))});
  // The rightmost child is added as a final entry with record 0 and an empty key.
  items->push_back({child(n), 0, std::string()});
}

void NtxPage::Assign(const std::vector<NtxItem>& items, size_t begin, size_t end,
                     uint32_t rightmost) {
  AssignFrom(
      static_cast<int>(end - begin),
      [&](int k, uint32_t* child, uint32_t* recno, std::string_view* key) {
        const NtxItem& item = items[begin + static_cast<size_t>(k)];
        *child = item.child, *recno = item.recno, *key = item.key;
      },
      rightmost);
}

std::string NtxPage::Check(uint64_t file_end) const {
  const int n = count();
  if (n > geo_->max_items) {
    return "item count " + std::to_string(n) + " exceeds the page maximum " +
           std::to_string(geo_->max_items);
  }
  const uint32_t lowest = geo_->slots_begin();
  const uint32_t highest = NtxGeometry::kPageSize - geo_->item_size;
  // The bitset is indexed by byte offset, so a slot named by two entries is caught.
  std::bitset<NtxGeometry::kPageSize> used;
  for (int i = 0; i <= geo_->max_items; ++i) {
    const uint16_t off = NtxGet16(data_ + 2 + 2 * i);
    if (off < lowest || off > highest) {
      return "item slot offset " + std::to_string(off) + " lies outside the page's item area";
    }
    // Slots lie at fixed places; one between them would overlap its
    // neighbours, and writing an item there would change theirs.
    if ((off - lowest) % geo_->item_size != 0) {
      return "item slot offset " + std::to_string(off) + " is not the start of a slot";
    }
    if (used.test(off)) return "item slot offset " + std::to_string(off) + " is used twice";
    used.set(off);
  }
  // Whether the page is a leaf is judged from its first child; every other child must then agree.
  const bool leaf = child(0) == 0;
  for (int i = 0; i <= n; ++i) {
    const uint32_t c = child(i);
    if (leaf) {
      if (c != 0) return "page mixes leaf and branch items";
      continue;
    }
    if (c == 0) return "page mixes leaf and branch items";
    // Here a child must be a nonzero multiple of the page size inside the file.
    if (c % NtxGeometry::kPageSize != 0 || c >= file_end) {
      return "child page offset " + std::to_string(c) + " is not a page inside the file";
    }
  }
  return std::string();
}

}  // namespace kpr
