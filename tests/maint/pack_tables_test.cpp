/*
 * Tests PackTables, which removes deleted records from the data tables. The fixture adds incomes
 * through store_ and walks them in a chosen order. The tests check the record count after packing,
 * both income orders, the progress steps the ui receives, and that a table that cannot be opened
 * is named while the others are packed all the same.
 */
#include "data/store_access.h"
#include "maint/pack_tables.h"

#include <gtest/gtest.h>

#include "tests/support/data_dir.h"

namespace kpr {
namespace {

class PackTablesTest : public testing::DataDirFixture {
 protected:
  // Income i is dated 2026-01-i on account i % 3 + 1; for five incomes the accounts are 2, 3, 1,
  // 2, 3.
  void AddIncomes(int n) {
    store_->OpenIncomes();
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(store_->incomes().AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncome({i % 3 + 1, QDateTime(QDate(2026, 1, i), QTime()), QString("Income %1").arg(i),
                        Money::FromCents(i * 1000), 1, false, false}).ok());
    }
    store_->CloseAll();
  }

  std::vector<QString> WalkIncomes(Order order) {
    std::vector<QString> out;
    store_->OpenIncomes();
    RecordTable incomes = store_->incomes();
    incomes.UseOrder(order);
    for (Moved p = incomes.Top(); p.Found(); p = incomes.Skip(1)) {
      out.push_back(store_->LoadIncome().IncDesc.trimmed());
    }
    store_->CloseAll();
    return out;
  }
};

TEST_F(PackTablesTest, RemovesDeletedIncomeFromFileAndBothTags) {
  AddIncomes(5);
  store_->OpenIncomes();
  // Record 2 is "Income 2", the one expected to be missing afterwards.
  EXPECT_TRUE(store_->incomes().Go(2).ok());
  ASSERT_TRUE(store_->incomes().Delete().ok());
  store_->CloseAll();

  PackTables(*store_);

  const std::vector<QString> want = {"Income 1", "Income 3", "Income 4", "Income 5"};
  EXPECT_EQ(WalkIncomes(Order::kByDate), want);
  // Sorted before comparing, so only membership in the account order is checked: the four
  // remaining incomes, with none missing and none doubled.
  auto by_account = WalkIncomes(Order::kByAccount);
  std::sort(by_account.begin(), by_account.end());
  EXPECT_EQ(by_account, want);
  store_->OpenIncomes();
  EXPECT_EQ(store_->incomes().RecCount(), 4u);
  store_->CloseAll();

  const std::vector<QString> progress = {"show:Packing Data Files", "10", "40", "50", "90", "95",
                                         "100", "hide"};
  EXPECT_EQ(ui_.progress(), progress);
  EXPECT_EQ(StoreAccess::engine(*store_).access_mode(), 0);
  EXPECT_TRUE(ui_.texts().empty());
}

// A table that cannot be opened is left alone and said; the others are
// packed all the same.
TEST_F(PackTablesTest, TableThatCannotBeOpenedIsSkippedAndSaid) {
  AddIncomes(2);
  // Only the folder table is gone; the incomes are still expected intact.
  ASSERT_EQ(std::remove(Path("FOLDER.dbf").c_str()), 0);
  PackTables(*store_);
  EXPECT_EQ(WalkIncomes(Order::kByDate).size(), 2u);
  EXPECT_EQ(ui_.progress().back(), "hide");
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_TRUE(ui_.texts()[0].startsWith("Some tables could not be packed; they are unchanged."))
      << ui_.texts()[0].toStdString();
  EXPECT_TRUE(ui_.texts()[0].contains("FOLDER.dbf")) << ui_.texts()[0].toStdString();
}

}  // namespace
}  // namespace kpr
