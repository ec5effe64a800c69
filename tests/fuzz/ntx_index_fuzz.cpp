// An index file from any bytes: the input is an .ntx file in memory, opened
// as a tag's index is, checked, walked both ways, searched, changed (items
// removed and inserted, enough to split and merge pages), flushed, opened
// again and checked again. Every call gives OK or Corruption naming the
// file, and no walk meets more items than the file's pages can hold. An
// index that passed the check at first must pass it after the changes and
// hold exactly the items it should.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ntx_index.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/memory_file_system.h"

namespace kpr::fuzz {
namespace {

constexpr char kPath[] = "/data/IDX.ntx";
using Item = std::pair<std::string, uint32_t>;

// No page holds more items than this (each takes at least 11 bytes).
constexpr uint64_t kMostPerPage = 1024 / 11;

struct Walked {
  Status status;
  std::vector<Item> items;
};

Walked Walk(NtxIndex* index, bool forward, uint64_t most) {
  Walked w;
  NtxPosition pos;
  w.status = forward ? index->First(&pos) : index->Last(&pos);
  while (w.status.ok() && pos.valid) {
    w.items.emplace_back(pos.key, pos.recno);
    Require(w.items.size() <= most, "a walk meets more items than the index file can hold");
    w.status = forward ? index->Next(&pos) : index->Prev(&pos);
  }
  RequireOkOrDamage(w.status, kPath, forward ? "a walk forwards" : "a walk backwards");
  return w;
}

void Seeks(NtxIndex* index, const std::vector<Item>& items) {
  const size_t size = index->key_size();
  std::vector<std::string> keys = {"", std::string(size, '\0'), std::string(size, '\xFF'),
                                   std::string(size / 2, 'A')};
  if (!items.empty()) {
    keys.push_back(items.front().first);
    keys.push_back(items[items.size() / 2].first.substr(0, size / 2 + 1));
  }
  for (const std::string& key : keys) {
    for (uint32_t min_recno : {0u, 2u}) {
      NtxPosition pos;
      Status s = index->Seek(key, min_recno, &pos);
      RequireOkOrDamage(s, kPath, "Seek");
      if (s.ok() && pos.valid) RequireOkOrDamage(index->Next(&pos), kPath, "Next after Seek");
    }
  }
}

// The keys of new items: spread over the whole key range, so that they land
// in every part of the tree.
std::string NewKey(size_t size, int i) {
  std::string key(size, ' ');
  key[0] = static_cast<char>(i * 37 % 256);
  if (size > 1) key[1] = static_cast<char>(i % 256);
  return key;
}

}  // namespace
}  // namespace kpr::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpr;
  using namespace kpr::fuzz;
  testing::MemoryFileSystem fs;
  (void)fs.CreateDir("/data");  // a fresh file system in memory
  fs.WriteFileBytes(kPath, std::string(reinterpret_cast<const char*>(data), size));
  const uint64_t most = size / 1024 * kMostPerPage + 1;

  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(&fs, kPath, /*writable=*/true, &index);
  RequireOkOrDamage(s, kPath, "Open");
  if (!s.ok()) return 0;
  const size_t key_size = index->key_size();

  NtxKeyList checked(static_cast<uint16_t>(key_size));
  const Status verified = index->Verify(&checked);
  RequireOkOrDamage(verified, kPath, "Verify");
  const Walked forward = Walk(index.get(), true, most);
  const Walked backward = Walk(index.get(), false, most);
  if (verified.ok()) {
    Require(forward.status.ok() && backward.status.ok(), "a checked index fails in a walk");
    Require(forward.items.size() == checked.size(), "a walk and the check disagree");
    Require(std::equal(forward.items.begin(), forward.items.end(), backward.items.rbegin(),
                       backward.items.rend()),
            "the walks forwards and backwards disagree");
  }
  Seeks(index.get(), forward.items);

  // Changes; on a checked index every one must succeed.
  std::set<Item> model(forward.items.begin(), forward.items.end());
  Status first_failure;
  for (size_t i = 0; i < forward.items.size() && i < 40; i += 1 + i / 4) {
    const Item& item = forward.items[i];
    s = index->Remove(item.first, item.second);
    RequireOkOrDamage(s, kPath, "Remove");
    if (first_failure.ok()) first_failure = s;
    model.erase(item);
  }
  RequireOkOrDamage(index->Remove(std::string(key_size, '\x01'), 999999), kPath,
                    "Remove of an item that is not there");
  for (int i = 0; i < 300; ++i) {
    const Item item(NewKey(key_size, i), 1000000 + static_cast<uint32_t>(i));
    if (model.count(item) != 0) continue;
    s = index->Insert(item.first, item.second);
    RequireOkOrDamage(s, kPath, "Insert");
    if (first_failure.ok()) first_failure = s;
    model.insert(item);
  }
  for (int i = 0; i < 300; i += 2) {
    const Item item(NewKey(key_size, i), 1000000 + static_cast<uint32_t>(i));
    if (model.count(item) == 0) continue;
    s = index->Remove(item.first, item.second);
    RequireOkOrDamage(s, kPath, "Remove of an inserted item");
    if (first_failure.ok()) first_failure = s;
    model.erase(item);
  }
  s = index->Flush();
  RequireOkOrDamage(s, kPath, "Flush");
  if (verified.ok()) {
    if (first_failure.ok()) first_failure = s;
    Require(first_failure.ok(), "a change to a checked index failed: " + first_failure.ToString());
  }

  // The file as the changes left it.
  index.reset();
  s = NtxIndex::Open(&fs, kPath, /*writable=*/false, &index);
  RequireOkOrDamage(s, kPath, "Open after the changes");
  if (!s.ok()) {
    Require(!verified.ok(), "a checked index cannot be opened after changes");
    return 0;
  }
  NtxKeyList after(static_cast<uint16_t>(key_size));
  const Status reverified = index->Verify(&after);
  RequireOkOrDamage(reverified, kPath, "Verify after the changes");
  const uint64_t most_after = fs.ReadFileBytes(kPath).size() / 1024 * kMostPerPage + 1;
  const Walked again = Walk(index.get(), true, most_after);
  if (verified.ok()) {
    Require(reverified.ok(), "a checked index fails the check after changes: " +
                                 reverified.ToString());
    Require(again.items == std::vector<Item>(model.begin(), model.end()),
            "the index does not hold the items it should after the changes");
  }
  return 0;
}
