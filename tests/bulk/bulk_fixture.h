// Fixture for the bulk change tests: a data directory with two folders,
// accounts of both charts, and records made from short descriptions; the
// tables read back raw (live records by number) and as the tests see them.
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tests/support/data_dir.h"
#include "tests/support/table_helpers.h"
#include "tools/data_check.h"

namespace kpr::testing {

// An income or expense record as the tests make and see it.
struct Rec {
  QDate date;
  int account = 1;
  qint64 cents = 1000;
  int folder = 1;
  bool archived = false;
  bool imported = false;  // income only
  QString text = "entry";
  bool operator==(const Rec&) const = default;
};

inline void PrintTo(const Rec& r, std::ostream* os) {
  *os << "{" << r.date.toString("yyyy-MM-dd").toStdString() << " acc " << r.account << " "
      << r.cents << "c fol " << r.folder << (r.archived ? " arch" : "") << (r.imported ? " imp" : "")
      << " '" << r.text.toStdString() << "'}";
}

// Live records of a table by record number, as stored.
using RawTable = std::vector<std::pair<uint32_t, std::string>>;

inline RawTable ReadRaw(const std::string& dir, const char* name) {
  Engine engine(dir);
  OpenOptions read_only;
  read_only.read_only = true;
  engine.set_auto_open(false);
  Table* t = OpenTable(engine, name, read_only);
  RawTable out;
  if (t == nullptr) return out;  // the failure is the test's already
  EXPECT_TRUE(t->ScanRecords([&](uint32_t recno, const char* rec) {
                if (rec[0] != '*') out.emplace_back(recno, std::string(rec, t->dbf()->record_length()));
                return true;
              }).ok());
  return out;
}

// INC5 and EXP5, and the statement import's ids where the books have them.
struct Books {
  RawTable incomes, expenses, ids;
  bool operator==(const Books&) const = default;
};

inline Books ReadBooks(const std::string& dir) {
  const bool ids = FileSystem::Default()->Exists(ResolvePath(FileSystem::Default(), dir, "STMIDS.dbf"));
  return {ReadRaw(dir, "INC5"), ReadRaw(dir, "EXP5"), ids ? ReadRaw(dir, "STMIDS") : RawTable()};
}

class BulkFixture : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    AddFolders({1, 2});
    AddAccounts(false, {1, 2, 3});
    AddAccounts(true, {1, 2, 3});
  }

  void Add(bool income, const std::vector<Rec>& recs) {
    income ? store_->OpenIncomes() : store_->OpenExpenses();
    RecordTable t = income ? store_->incomes() : store_->expenses();
    for (const Rec& r : recs) {
      ASSERT_TRUE(t.AppendBlank().ok());
      const QDateTime date(r.date, QTime(0, 0));
      const Money amount = Money::FromCents(r.cents);
      if (income) {
        ASSERT_TRUE(store_->StoreIncome({r.account, date, r.text, amount, r.folder, r.imported, r.archived}).ok());
      } else {
        ASSERT_TRUE(store_->StoreExpense({date, 0, r.account, r.folder, r.text, amount, "memo", r.archived}).ok());
      }
    }
    store_->CloseAll();
  }

  // The live records in record order.
  std::vector<Rec> Read(bool income) {
    income ? store_->OpenIncomes() : store_->OpenExpenses();
    RecordTable t = income ? store_->incomes() : store_->expenses();
    t.UseOrder(Order::kRecordNumber);
    std::vector<Rec> out;
    EXPECT_TRUE(t.ForEachLive([&] {
      if (income) {
        const IncomeRecord i = store_->LoadIncome();
        out.push_back({i.IncDate.date(), i.IncAcc, i.IncAmt.cents(), i.FolNo, i.Archive, i.IncImp,
                       i.IncDesc.trimmed()});
      } else {
        const ExpenseRecord e = store_->LoadExpense();
        out.push_back({e.ExpDate.date(), e.AccNo, e.Amount.cents(), e.FolNo, e.Archive, false,
                       e.PayTo.trimmed()});
      }
      return true;
    }).ok());
    store_->CloseAll();
    return out;
  }

  void ExpectChecked() { EXPECT_EQ(CheckDataDirectory(dir_.path()), std::vector<std::string>{}); }
};

// A payment table written by the tests in the layout given, records as
// field texts (a leading '*' in the first text marks the record deleted).
inline void WritePaymentTable(const std::string& path, const std::vector<DbfField>& fields,
                              const std::vector<std::vector<std::string>>& rows) {
  ASSERT_TRUE(MakeTable(path, fields).ok());
  Engine engine(DirName(path));
  engine.set_auto_open(false);
  Table* t = OpenTable(engine, BaseName(path));
  ASSERT_NE(t, nullptr);
  for (const auto& row : rows) {
    ASSERT_TRUE(t->AppendBlank().ok());
    for (size_t i = 0; i < row.size(); ++i) {
      std::string text = row[i];
      if (i == 0 && !text.empty() && text[0] == '*') {
        ASSERT_TRUE(t->Delete().ok());
        text = text.substr(1);
      }
      ASSERT_TRUE(t->SetText(static_cast<int>(i), text).ok()) << text;
    }
  }
  ASSERT_TRUE(engine.CloseAll().ok());
}

}  // namespace kpr::testing
