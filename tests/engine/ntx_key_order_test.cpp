// Changes in key order, as a batch brings a tag up to date: the tree goes
// straight to the leaf of the change before when the next one falls in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/ntx_index.h"
#include "tests/engine/ntx_test_model.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

using ntx_test::BuildFrom;
using ntx_test::ExpectMatches;
using ntx_test::Item;
using ntx_test::MakeKey;
using ntx_test::Model;
using ntx_test::OpenOrDie;
using testing::TempDir;

// Runs of inserts in key order, as a batch brings a tag up to date: most
// land in the leaf of the one before (no walk from the root), some split
// it, some fall past its last item; a duplicate within a run is refused
// and changes nothing; removals between runs move items between pages.
TEST(NtxSortedRunTest, InsertsInKeyOrderMatchAModel) {
  for (uint16_t key_size : {uint16_t{8}, uint16_t{250}}) {
    SCOPED_TRACE("key size " + std::to_string(key_size));
    TempDir dir;
    const std::string path = dir.File("runs.ntx");
    std::mt19937 rng(key_size);
    Model model;
    for (int k = 0; k < 2000; ++k) model.insert({MakeKey(key_size, static_cast<int>(rng() % 400)), k + 1});
    ASSERT_TRUE(BuildFrom(FileSystem::Default(), path, key_size, {model.begin(), model.end()}).ok());
    auto index = OpenOrDie(path);
    uint32_t next_recno = 5000;
    for (int run = 0; run < 12; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      for (int k = 0; k < 40 && !model.empty(); ++k) {
        auto victim = std::next(model.begin(), static_cast<long>(rng() % model.size()));
        ASSERT_TRUE(index->Remove(victim->first, victim->second).ok());
        model.erase(victim);
      }
      // New record numbers past every other (an append), or old ones under
      // other keys (a rewrite), in key order.
      Model batch;
      while (batch.size() < 300) {
        const uint32_t recno = run % 2 == 0 ? next_recno++ : 1 + static_cast<uint32_t>(rng() % 4000);
        const Item it{MakeKey(key_size, static_cast<int>(rng() % (run < 6 ? 400 : 20))), recno};
        if (model.count(it) == 0) batch.insert(it);
      }
      size_t done = 0;
      for (const Item& it : batch) {
        ASSERT_TRUE(index->Insert(it.first, it.second).ok());
        model.insert(it);
        if (++done % 50 == 0) {  // an item already there, met within the run
          auto again = model.lower_bound(it);
          ASSERT_TRUE(index->Insert(again->first, again->second).IsCorruption());
        }
      }
      ASSERT_NO_FATAL_FAILURE(ExpectMatches(index.get(), model));
    }
    ASSERT_TRUE(index->Flush().ok());
    index = OpenOrDie(path);
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(index.get(), model));
  }
}

// Removals in key order, interleaved with inserts in key order or before
// them (as a batch does), each run over one range of keys.
struct RemovalRunCase {
  const char* name;
  uint16_t key_size;   // 250: two items a page, every removal refills or merges
  int items;           // in the tree at the start
  int keys;            // distinct keys among them
  int remove_every;    // of the items in the run's range, every n-th goes
  int inserts;         // new items in the range per run
  bool interleaved;    // inserts between the removals, by key; else after them
  int runs;
};

void PrintTo(const RemovalRunCase& c, std::ostream* os) { *os << c.name; }

class NtxRemovalRunTest : public ::testing::TestWithParam<RemovalRunCase> {};

INSTANTIATE_TEST_SUITE_P(
    Runs, NtxRemovalRunTest,
    ::testing::Values(
        // Few removals a leaf: most go straight to the leaf.
        RemovalRunCase{"Sparse", 8, 4000, 400, 7, 0, false, 10},
        // Every item of the range: leaves fall below half and are refilled
        // or merged, the tree shrinks.
        RemovalRunCase{"Dense", 8, 4000, 400, 1, 0, false, 10},
        // An import: old records out, new ones in under the same keys.
        RemovalRunCase{"ThenInserts", 12, 3000, 300, 2, 150, false, 10},
        RemovalRunCase{"Interleaved", 12, 3000, 300, 3, 200, true, 10},
        RemovalRunCase{"InterleavedFewKeys", 8, 3000, 5, 2, 300, true, 8},
        RemovalRunCase{"WidePages", 250, 600, 60, 2, 40, true, 8},
        // Everything goes: the root ends a leaf, then empty, then grows.
        RemovalRunCase{"All", 8, 1500, 100, 1, 0, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(NtxRemovalRunTest, MatchesAModel) {
  const RemovalRunCase c = GetParam();
  TempDir dir;
  const std::string path = dir.File("removals.ntx");
  std::mt19937 rng(c.items + c.key_size);
  Model model;
  for (int k = 0; k < c.items; ++k) model.insert({MakeKey(c.key_size, static_cast<int>(rng() % c.keys)), k + 1});
  ASSERT_TRUE(BuildFrom(FileSystem::Default(), path, c.key_size, {model.begin(), model.end()}).ok());
  auto index = OpenOrDie(path);
  uint32_t next_recno = 100000;
  for (int run = 0; run < c.runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // The whole tree in a single run; else a third of the keys.
    int lo = 0, hi = c.keys;
    if (c.runs > 1) {
      lo = static_cast<int>(rng() % c.keys);
      hi = std::min(c.keys, lo + std::max(1, c.keys / 3));
    }
    const Item from{MakeKey(c.key_size, lo), 0};
    const Item to{MakeKey(c.key_size, hi), 0};
    std::vector<Item> out;
    int n = 0;
    for (auto it = model.lower_bound(from); it != model.end() && (hi == c.keys || *it < to); ++it) {
      if (n++ % c.remove_every == 0) out.push_back(*it);
    }
    Model in;
    while (static_cast<int>(in.size()) < c.inserts) {
      in.insert({MakeKey(c.key_size, lo + static_cast<int>(rng() % std::max(1, hi - lo))), next_recno++});
    }
    // In key order; interleaved, or the removals first.
    std::vector<std::pair<Item, bool>> ops;  // (item, is an insert)
    for (const Item& it : out) ops.emplace_back(it, false);
    for (const Item& it : in) ops.emplace_back(it, true);
    if (c.interleaved) std::stable_sort(ops.begin(), ops.end());
    size_t removed = 0;
    for (const auto& [item, is_insert] : ops) {
      if (is_insert) {
        ASSERT_TRUE(index->Insert(item.first, item.second).ok());
        model.insert(item);
        continue;
      }
      ASSERT_TRUE(index->Remove(item.first, item.second).ok()) << item.first << " " << item.second;
      model.erase(item);
      // The one just removed, again: refused, nothing changes.
      if (++removed % 25 == 0) {
        ASSERT_TRUE(index->Remove(item.first, item.second).IsCorruption());
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(index.get(), model));
  }
  if (c.runs == 1) {
    ASSERT_TRUE(model.empty());
    // An empty tree takes inserts again.
    for (int k = 0; k < 300; ++k) {
      const Item it{MakeKey(c.key_size, k % 37), static_cast<uint32_t>(k + 1)};
      ASSERT_TRUE(index->Insert(it.first, it.second).ok());
      model.insert(it);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMatches(index.get(), model));
  }
  ASSERT_TRUE(index->Flush().ok());
  index = OpenOrDie(path);
  ASSERT_NO_FATAL_FAILURE(ExpectMatches(index.get(), model));
}

}  // namespace
}  // namespace kpr
