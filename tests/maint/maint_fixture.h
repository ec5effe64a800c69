// A data directory with a few records in every table, and a data store on
// it through the fault-injecting file system, for the backup, restore and
// upgrade tests.
#pragma once

#include <map>
#include <string>

#include "data/installed_tables.h"
#include "data/statement_tables.h"
#include "engine/dbf_table.h"
#include "maint/data_file_copy.h"
#include "tests/support/data_dir.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/table_helpers.h"

namespace kpr::testing {

class MaintFixture : public DataDirFixture {
 protected:
  void SetUp() override;

  // The bytes of the five data tables, and of the statement import's
  // tables that exist, by table name.
  std::map<std::string, std::string> Tables() const;
  // The statement import's three tables in the data directory, a few
  // records in each, as an import would have left them; ids: how many
  // imported ids.
  void WriteStatementTables(int ids = 2);
  // Names in a directory that an operation left behind (temporary names).
  std::vector<std::string> Leftovers(const std::string& dir) const;
  void AddIncome(int day, const QString& text);
  long LiveIncomes();

  FaultyFileSystem faulty_;
  std::unique_ptr<DataStore> fstore_;  // on faulty_
};

// A table written by the test: fields, then rows of field texts (raw;
// numbers are right-aligned), a leading "*" marking a deleted row.
inline void WriteRows(const std::string& path, const std::vector<DbfField>& fields,
                      const std::vector<std::vector<std::string>>& rows) {
  std::remove(path.c_str());
  ASSERT_TRUE(MakeTable(path, fields).ok());
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), path, true, &t).ok());
  RecordImage r(t->fields());
  for (const auto& row : rows) {
    r.Clear();
    size_t first = 0;
    if (!row.empty() && row[0] == "*") {
      r.SetDeleted(true);
      first = 1;
    }
    for (size_t i = first; i < row.size(); ++i) {
      const DbfField& f = t->fields()[i - first];
      std::string v = row[i];
      if (f.type == 'N' && v.size() < f.width) v = std::string(f.width - v.size(), ' ') + v;
      r.SetText(static_cast<int>(i - first), v);
    }
    uint32_t recno = 0;
    ASSERT_TRUE(t->Append(r.data(), &recno).ok());
  }
  ASSERT_TRUE(t->Flush().ok());
}

inline void MaintFixture::WriteStatementTables(int ids) {
  WriteRows(dir_.File("STMRULE.dbf"), FindLayout(kImportRuleTable)->fields,
            {{"1", "Rent", "C", "LANDLORD", "", "", "E", "5", "0", "Rent"},
             {"2", "Sales", "S", "SHOP", "10.00", "999.99", "I", "1", "2", ""}});
  std::vector<std::vector<std::string>> id_rows;
  for (int i = 0; i < ids; ++i) {
    id_rows.push_back({"CHK-1", "FIT" + std::to_string(i), "march.ofx", "20260401", i % 2 ? "I" : "E",
                       "0123456789abcdef"});
  }
  WriteRows(dir_.File("STMIDS.dbf"), FindLayout(kImportedIdTable)->fields, id_rows);
  WriteRows(dir_.File("STMPROF.dbf"), FindLayout(kBankProfileTable)->fields,
            {{"My bank", ";", "2", "T", "dmy", ",", "cp1252", "date=1,payee=2,amount=5"}});
}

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
  for (const char* t : StatementTableNames()) {
    const std::string p = dir_.File(std::string(t) + ".dbf");
    if (FileSystem::Default()->Exists(p)) out[t] = ReadFileBytes(p);
  }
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
