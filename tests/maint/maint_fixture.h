// A data directory with a few records in every table, and a data store on
// it through the fault-injecting file system, for the backup, restore and
// upgrade tests.
#pragma once

#include <map>
#include <string>

#include "tests/support/data_dir.h"
#include "maint/data_file_copy.h"
#include "tests/support/faulty_file_system.h"

namespace kpr::testing {

class MaintFixture : public DataDirFixture {
 protected:
  void SetUp() override;

  // The bytes of the five data tables, by table name.
  std::map<std::string, std::string> Tables() const;
  // Names in a directory that an operation left behind (temporary names).
  std::vector<std::string> Leftovers(const std::string& dir) const;
  void AddIncome(int day, const QString& text);
  long LiveIncomes();

  FaultyFileSystem faulty_;
  std::unique_ptr<DataStore> fstore_;  // on faulty_
};

inline void MaintFixture::SetUp() {
  DataDirFixture::SetUp();
  AddFolders({1, 2});
  AddAccounts(true, {1, 2});
  AddAccounts(false, {5, 6, 7});
  for (int day = 1; day <= 20; ++day) AddIncome(day, QString("Income %1").arg(day));
  store_->OpenExpenses();
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreExpense({QDateTime(QDate(2026, 3, 1 + i % 28), QTime()), 100 + i, 5 + i % 3, 1 + i % 2,
                       QString("Payee %1").arg(i), Money::FromCents(1234 + i), "memo", false}).ok());
  }
  store_->CloseAll();
  fstore_ = std::make_unique<DataStore>(dir_.path(), &ui_, &faulty_);
  fstore_->SetExitHandler([](const std::string& m) { throw ProgramExit{m}; });
  ui_.Clear();
}

inline void MaintFixture::AddIncome(int day, const QString& text) {
  store_->OpenIncomes();
  ASSERT_TRUE(store_->incomes().AppendBlank().ok());
  ASSERT_TRUE(store_->StoreIncome({1 + day % 2, QDateTime(QDate(2026, 2, day), QTime()), text,
                    Money::FromCents(day * 1000 + 5), 1 + day % 2, day % 3 == 0, false}).ok());
  store_->CloseAll();
}

inline long MaintFixture::LiveIncomes() {
  long n = 0;
  store_->OpenIncomes();
  RecordTable t = store_->incomes();
  for (Moved p = t.Top(); p.Found(); p = t.Skip(1)) ++n;
  store_->CloseAll();
  return n;
}

inline std::map<std::string, std::string> MaintFixture::Tables() const {
  std::map<std::string, std::string> out;
  for (const char* t : CopiedTables()) out[t] = ReadFileBytes(dir_.File(std::string(t) + ".dbf"));
  return out;
}

inline std::vector<std::string> MaintFixture::Leftovers(const std::string& dir) const {
  std::vector<std::string> names, out;
  EXPECT_TRUE(FileSystem::Default()->ListDir(dir, &names).ok());
  for (const auto& n : names) {
    for (const char* mark : {".kprnew", ".kprrestore", ".kprold", ".kprupgrade", ".new"}) {
      if (n.find(mark) != std::string::npos) out.push_back(n);
    }
  }
  return out;
}

}  // namespace kpr::testing
