// The pass over the income and expense records that the reports and the
// search share: the live records only, all of them or those listed, its
// progress every position once, and a stop on the visit's word.
#include "data/entry_scan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/support/data_dir.h"

namespace kpr {
namespace {

class EntryScanTest : public testing::DataDirFixture {
 protected:
  // 250 incomes numbered by their amounts in cents; every tenth deleted.
  void SetUp() override {
    DataDirFixture::SetUp();
    store_->OpenIncomes();
    RecordTable t = store_->incomes();
    for (int i = 1; i <= kRecords; ++i) {
      ASSERT_TRUE(t.AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncome({7, QDateTime(QDate(2025, 1, 1 + i % 28), QTime()), "x",
                                       Money::FromCents(i), 1, false, false})
                      .ok());
      if (i % 10 == 0) {
        ASSERT_TRUE(t.Delete().ok());
      }
    }
    ASSERT_TRUE(t.Flush().ok());
  }
  void TearDown() override { store_->CloseAll(); }

  static constexpr int kRecords = 250;
};

TEST_F(EntryScanTest, EveryLiveRecordOnceWithEachPositionOnce) {
  std::vector<uint32_t> met;
  std::vector<int> positions;
  ASSERT_TRUE(ScanEntries(
                  *store_, true,
                  [&](const EntryRow& row, const ScannedRecord& r) {
                    EXPECT_EQ(row.recno, r.recno());
                    EXPECT_EQ(row.amount.cents(), row.recno);
                    EXPECT_EQ(row.account, 7);
                    EXPECT_EQ(row.date, 20250101 + static_cast<int>(row.recno % 28));
                    met.push_back(row.recno);
                    return true;
                  },
                  [&](int p) { positions.push_back(p); })
                  .ok());
  std::vector<uint32_t> live;
  for (uint32_t n = 1; n <= kRecords; ++n) {
    if (n % 10 != 0) live.push_back(n);
  }
  EXPECT_EQ(met, live);
  // 250 records: every position from 0 (record 1 is 0.4 %) through 99;
  // 100 would come with record 250, which is deleted.
  std::vector<int> all(100);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(positions, all);
}

TEST_F(EntryScanTest, ListedRecordsOnlyAndAStopOnTheVisitsWord) {
  const std::vector<uint32_t> listed = {3, 10, 11, 201, 250};  // 10 and 250 are deleted
  std::vector<uint32_t> met;
  std::vector<int> positions;
  ASSERT_TRUE(ScanEntryRecords(
                  *store_, true, &listed, [&](const ScannedRecord& r) { return met.push_back(r.recno()), true; },
                  [&](int p) { positions.push_back(p); })
                  .ok());
  EXPECT_EQ(met, (std::vector<uint32_t>{3, 11, 201}));
  EXPECT_EQ(positions, (std::vector<int>{20, 40, 60}));  // of the five listed

  met.clear();
  ASSERT_TRUE(ScanEntryRecords(
                  *store_, true, nullptr,
                  [&](const ScannedRecord& r) {
                    met.push_back(r.recno());
                    return met.size() < 3;
                  },
                  [](int) {})
                  .ok());
  EXPECT_EQ(met, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kpr
