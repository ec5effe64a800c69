/*
 * Builds fixture data directories and fills them through a DataStore. CreateDataDir makes the
 * empty tables and rebuilds their indexes. Each helper opens the tables it needs, appends and
 * stores records, then closes everything again.
 */
#include "tests/support/data_dir.h"

#include <gtest/gtest.h>

#include "data/installed_tables.h"

namespace kpr::testing {

void CreateDataDir(const std::string& dir) {
  // An ASSERT in a void helper only returns from the helper. The calling test goes on unless it
  // checks for a fatal failure.
  ASSERT_TRUE(CreateEmptyTables(FileSystem::Default(), dir).ok());
  ScriptedUi ui;
  DataStore store(dir, &ui);
  // A short-lived store with its own ScriptedUi builds the indexes and is gone before the fixture
  // opens its own store on the directory.
  store.RebuildIndexes(false);
}

void DataDirFixture::SetUp() {
  CreateDataDir(dir_.path());
  store_ = std::make_unique<DataStore>(dir_.path(), &ui_);
  // Fatal ends throw ProgramExit so a test can catch them. ui_ is cleared so nothing from setup
  // carries into the test.
  store_->SetExitHandler([](const std::string& m) { throw ProgramExit{m}; });
  ui_.Clear();
}

void DataDirFixture::AddFolders(const std::vector<int>& numbers) {
  store_->OpenFolders();
  for (int n : numbers) {
    ASSERT_TRUE(store_->folders().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreFolder({n, QString("Folder %1").arg(n)}).ok());
  }
  store_->CloseAll();
}

void DataDirFixture::AddAccounts(bool income_chart, const std::vector<int>& numbers) {
  if (income_chart) {
    store_->OpenIncomeAccounts();
  } else {
    store_->OpenExpenseAccounts();
  }
  RecordTable t = income_chart ? store_->income_accounts() : store_->expense_accounts();
  for (int n : numbers) {
    ASSERT_TRUE(t.AppendBlank().ok());
    // Even-numbered accounts get true in the third field and odd ones false.
    const AccountRecord r{n, QString("Account %1").arg(n), n % 2 == 0};
    ASSERT_TRUE((income_chart ? store_->StoreIncomeAccount(r) : store_->StoreExpenseAccount(r)).ok());
  }
  store_->CloseAll();
}

void DataDirFixture::UseFiscalStart(int month, int day) {
  SettingsRecord settings = store_->Settings();
  settings.FyMonth = month;
  settings.FyDay = day;
  store_->UseSettings(settings);
}

}  // namespace kpr::testing
