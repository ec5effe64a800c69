/*
 * Checks which erase questions EraseData asks and what each table holds after the answers. The
 * fixture fills a data directory with two folders, two income accounts (ACCI), one expense account
 * (ACC), one income and one expense record, then closes everything. Each parameter case queues the
 * scripted answers in order, runs EraseData, and compares the questions shown and the record count
 * of each table. A separate test checks that erasing one kind of record drops only that kind's
 * imported bank ids.
 */
#include "data/statement_tables.h"
#include "data/store_access.h"
#include "maint/erase_data.h"

#include <gtest/gtest.h>

#include "tests/support/data_dir.h"
#include "tests/support/table_helpers.h"

namespace kpr {
namespace {

class EraseDataTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    // Gives the starting counts the cases measure against: FOLDER 2, ACCI 2, ACC 1, INC5 1, EXP5
    // 1.
    AddFolders({1, 2});
    AddAccounts(true, {1, 2});
    AddAccounts(false, {10});
    store_->OpenIncomes();
    // Each record is appended blank first, then filled through the store.
    ASSERT_TRUE(store_->incomes().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreIncome({1, QDateTime(QDate(2026, 1, 1), QTime()), "x", Money::FromCents(100), 1, false, false}).ok());
    store_->OpenExpenses();
    ASSERT_TRUE(store_->expenses().AppendBlank().ok());
    ExpenseRecord expense;
    expense.ExpDate = QDateTime(QDate(2026, 1, 1), QTime());
    ASSERT_TRUE(store_->StoreExpense(expense).ok());
    store_->CloseAll();
  }

  // Closes every table after reading, so the next count or EraseData starts with none open.
  uint32_t Count(const char* table) {
    Table* t = testing::OpenTable(StoreAccess::engine(*store_), table);
    const uint32_t n = t->RecCount();
    store_->CloseAll();
    return n;
  }
};

// answers are consumed in the order the questions are asked; asked lists exactly those questions,
// so a question the code skips must not appear.
struct EraseCase {
  std::vector<bool> answers;
  std::vector<QString> asked;
  std::map<std::string, uint32_t> counts;  // INC5 EXP5 ACCI ACC FOLDER
};

class EraseDataCases : public EraseDataTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseDataCases, AsksOnlyWhatMayBeErased) {
  for (bool a : GetParam().answers) ui_.Answer(a);
  EraseData(*store_);
  EXPECT_EQ(ui_.texts(), GetParam().asked);
  for (const auto& [table, n] : GetParam().counts) EXPECT_EQ(Count(table.c_str()), n) << table;
}

const QString kInc = "ERASE ALL INCOME DATA?";
const QString kExp = "ERASE ALL EXPENSE DATA?";
const QString kIncAcc = "ERASE ALL INCOME ACCOUNT DEFINITIONS?";
const QString kExpAcc = "ERASE ALL EXPENSE ACCOUNT DEFINITIONS?";
const QString kFol = "ERASE ALL FOLDER DEFINITIONS?";

// Across these cases, a kind's account question follows only a yes to its records, and the folder
// question only a yes to both kinds: NYN skips income accounts and folders.
INSTANTIATE_TEST_SUITE_P(
    Answers, EraseDataCases,
    ::testing::Values(
        EraseCase{{true, true, true, true, true},
                  {kInc, kExp, kIncAcc, kExpAcc, kFol},
                  {{"INC5", 0}, {"EXP5", 0}, {"ACCI", 0}, {"ACC", 0}, {"FOLDER", 0}}},
        EraseCase{{false, true, false},
                  {kInc, kExp, kExpAcc},
                  {{"INC5", 1}, {"EXP5", 0}, {"ACCI", 2}, {"ACC", 1}, {"FOLDER", 2}}},
        EraseCase{{false, false},
                  {kInc, kExp},
                  {{"INC5", 1}, {"EXP5", 1}, {"ACCI", 2}, {"ACC", 1}, {"FOLDER", 2}}},
        EraseCase{{true, true, false, false, true},
                  {kInc, kExp, kIncAcc, kExpAcc, kFol},
                  {{"INC5", 0}, {"EXP5", 0}, {"ACCI", 2}, {"ACC", 1}, {"FOLDER", 0}}}),
    // Named by the answers given: Y for OK, N for Cancel.
    [](const ::testing::TestParamInfo<EraseCase>& info) {
      std::string name;
      for (bool a : info.param.answers) name += a ? 'Y' : 'N';
      return name;
    });

}  // namespace
}  // namespace kpr

namespace kpr {
namespace {

// The bank transaction ids behind erased records are forgotten with them,
// those of the other kind kept: a statement imported again adds back only
// what was erased.
TEST_F(EraseDataTest, ErasingRecordsForgetsTheirImportedIds) {
  StatementTables tables(*store_);
  RecordTable ids(nullptr, nullptr, {});
  ASSERT_TRUE(tables.OpenImportedIds(&ids).ok());
  std::string images;
  const QDate day(2026, 2, 1);
  // Two income ids ('I') and one expense id ('E'), all for account A.
  ASSERT_TRUE(tables.ImportedIdImages({{"A", "in-1", "bank.ofx", day, 'I', ""},
                                       {"A", "out-1", "bank.ofx", day, 'E', ""},
                                       {"A", "in-2", "bank.ofx", day, 'I', ""}},
                                      &images).ok());
  uint32_t first = 0;
  ASSERT_TRUE(StoreAccess::OpenedTable(*store_, kImportedIdTable)->AppendRecords(images, &first).ok());
  store_->CloseAll();

  // Yes to income, no to expenses, no to income accounts.
  for (bool a : {true, false, false}) ui_.Answer(a);  // the income records only
  EraseData(*store_);
  std::vector<std::string> keys;
  ASSERT_TRUE(tables.LoadImportedIds(&keys).ok());
  // Only the expense id survives, so a re-import adds back just the two income lines.
  EXPECT_EQ(keys, std::vector<std::string>{ImportedIdKey("A", "out-1")});
  EXPECT_FALSE(store_->AnyTableOpen());
}

}  // namespace
}  // namespace kpr
