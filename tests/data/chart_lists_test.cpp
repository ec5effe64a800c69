// The folders and accounts offered to choose from: live ones only, by
// number whatever order they were added in.
#include "data/chart_lists.h"

#include <gtest/gtest.h>

#include "tests/support/data_dir.h"

namespace kpr::testing {
namespace {

class ChartListsTest : public DataDirFixture {};

TEST_F(ChartListsTest, LiveRecordsByNumber) {
  AddFolders({30, 2, 17});
  AddAccounts(true, {9, 4});
  AddAccounts(false, {50, 7, 12});
  // The lowest folder and expense account, where a table opens, are deleted.
  store_->OpenFolders();
  ASSERT_TRUE(store_->folders().Delete().ok());
  store_->CloseAll();
  store_->OpenExpenseAccounts();
  ASSERT_TRUE(store_->expense_accounts().Delete().ok());
  store_->CloseAll();

  store_->OpenFolders();
  store_->OpenIncomeAccounts();
  store_->OpenExpenseAccounts();
  std::vector<FolderRecord> folders;
  std::vector<AccountRecord> incomes, expenses;
  ASSERT_TRUE(ListFolders(*store_, &folders).ok());
  ASSERT_TRUE(ListAccounts(*store_, true, &incomes).ok());
  ASSERT_TRUE(ListAccounts(*store_, false, &expenses).ok());
  store_->CloseAll();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].FolNo, 17);
  EXPECT_EQ(folders[0].FolName, "Folder 17");
  EXPECT_EQ(folders[1].FolNo, 30);
  ASSERT_EQ(incomes.size(), 2u);
  EXPECT_EQ(incomes[0].AccNo, 4);
  EXPECT_EQ(incomes[0].AcDesc, "Account 4");
  EXPECT_EQ(incomes[1].AccNo, 9);
  ASSERT_EQ(expenses.size(), 2u);
  EXPECT_EQ(expenses[0].AccNo, 12);
  EXPECT_EQ(expenses[1].AccNo, 50);
}

}  // namespace
}  // namespace kpr::testing
