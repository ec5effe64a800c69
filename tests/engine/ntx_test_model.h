// Helpers of the .ntx tests: keys, building and opening an index, and
// checking one against a model (a set of key and record number pairs).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ntx_index.h"

namespace kpr::ntx_test {

using Item = std::pair<std::string, uint32_t>;
using Model = std::set<Item>;

inline NtxMeta MetaFor(uint16_t key_size) {
  NtxMeta meta;
  meta.expression = "STR(ACCNO,4)+DTOS(EXPDATE)";
  meta.key_size = key_size;
  return meta;
}

// Key number k as digits, left-aligned and blank-filled to key_size.
inline std::string MakeKey(uint16_t key_size, int k) {
  std::string key = std::to_string(k);
  key.insert(0, key.size() < 4 ? 4 - key.size() : 0, '0');
  key.resize(key_size, ' ');
  return key;
}

inline std::vector<Item> ToVector(const NtxKeyList& list) {
  std::vector<Item> v;
  for (size_t i = 0; i < list.size(); ++i) v.emplace_back(std::string(list.key(i)), list.recno(i));
  return v;
}

inline Status BuildFrom(FileSystem* fs, const std::string& path, uint16_t key_size,
                 const std::vector<Item>& items) {
  NtxKeyList list(key_size);
  for (const Item& it : items) list.Add(it.first, it.second);
  return NtxIndex::Build(fs, path, MetaFor(key_size), &list);
}

inline std::unique_ptr<NtxIndex> OpenOrDie(const std::string& path, bool writable = true,
                                    FileSystem* fs = FileSystem::Default()) {
  std::unique_ptr<NtxIndex> index;
  Status s = NtxIndex::Open(fs, path, writable, &index);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return index;
}

// Every item by First/Next (forward) or Last/Prev, or the status that
// stopped the walk. Stops after limit items, so a looping walk ends.
inline Status Walk(NtxIndex* index, bool forward, std::vector<Item>* out, size_t limit = 10000000) {
  NtxPosition pos;
  Status s = forward ? index->First(&pos) : index->Last(&pos);
  while (s.ok() && pos.valid && out->size() < limit) {
    out->emplace_back(pos.key, pos.recno);
    s = forward ? index->Next(&pos) : index->Prev(&pos);
  }
  return s;
}

inline void ExpectMatches(NtxIndex* index, const Model& model) {
  const std::vector<Item> want(model.begin(), model.end());
  NtxKeyList verified(index->key_size());
  Status s = index->Verify(&verified);
  ASSERT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(ToVector(verified), want);
  std::vector<Item> forward, backward;
  ASSERT_TRUE(Walk(index, true, &forward).ok());
  EXPECT_EQ(forward, want);
  ASSERT_TRUE(Walk(index, false, &backward).ok());
  EXPECT_EQ(std::vector<Item>(backward.rbegin(), backward.rend()), want);
}

}  // namespace kpr::ntx_test
