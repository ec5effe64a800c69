/*
 * Tests ConvertOldData, which reads an older program's income, expense, account and folder tables
 * from a separate directory into the current books. OldDataUpgradeTest writes those old tables in
 * the layout its OldLayout parameter names, runs the conversion through fstore_ on the
 * fault-injecting file system, and reads the results back through store_. OldDataRefusalTest
 * reuses the same writer with a fixed layout, adds one failure per case, and checks that the
 * current tables come out byte for byte as before, with no temporary names left. OldDataStartTest
 * checks which directory OldDataStartDirectory offers for finding old data.
 */
#include "maint/old_data_upgrade.h"

#include <gtest/gtest.h>

#include "data/installed_tables.h"
#include "engine/dbf_table.h"
#include "tests/maint/maint_fixture.h"
#include "tests/support/table_helpers.h"

namespace kpr {
namespace {

using testing::Field;
using testing::MaintFixture;
using testing::ReadFileBytes;
using testing::TempDir;

// One old layout: the file names of its four tables, whose case differs between the two
// instantiated versions, and the field widths that differ between them.
struct OldLayout {
  const char* name;
  const char* inc3;  // the file names, in the case the old program left
  const char* exp3;
  const char* acc;
  const char* folder;
  uint16_t desc_width;   // IncDesc, PayTo, EMemo
  uint16_t amount_width;
  bool extra_fields;     // version 4 carried fields the upgrade does not read
};

// Parameterised by OldLayout; old_ holds the old program's files, apart from dir_, which holds the
// current books.
class OldDataUpgradeTest : public MaintFixture, public ::testing::WithParamInterface<OldLayout> {
 protected:
  // Income: two live, one deleted; expenses: one live, one deleted; two
  // accounts (one deleted), two folders.
  void WriteOldData(const OldLayout& l) {
    // With extra_fields, INCNOTE goes at the end of the income fields but EXPKIND goes at the
    // front of the expense fields, so every expense field the upgrade reads sits one place later
    // than in version 3.
    std::vector<DbfField> inc = {Field("INCDATE", 'D', 8), Field("INCDESC", 'C', l.desc_width),
                                 Field("INCAMT", 'N', l.amount_width, 2), Field("FOLNO", 'N', 4),
                                 Field("INCIMP", 'L', 1)};
    std::vector<DbfField> exp = {Field("EXPDATE", 'D', 8), Field("CHECKNO", 'N', 8),
                                 Field("ACCNO", 'N', 4), Field("FOLNO", 'N', 4),
                                 Field("PAYTO", 'C', l.desc_width), Field("AMOUNT", 'N', l.amount_width, 2),
                                 Field("EMEMO", 'C', l.desc_width)};
    if (l.extra_fields) {
      inc.push_back(Field("INCNOTE", 'C', 20));
      exp.insert(exp.begin(), Field("EXPKIND", 'N', 2));
    }
    const std::string note = l.extra_fields ? "x" : "";
    // The note is appended after the row's texts; in the deleted row the leading "*" is not a
    // field, so the note still lands in INCNOTE.
    auto inc_row = [&](std::vector<std::string> r) {
      if (l.extra_fields) r.push_back(note);
      return r;
    };
    // The "7" is put first to match EXPKIND at field 0; only the one live expense row goes through
    // this.
    auto exp_row = [&](std::vector<std::string> r) {
      if (l.extra_fields) r.insert(r.begin(), "7");
      return r;
    };
    testing::WriteRows(old_.File(l.inc3), inc,
                  {inc_row({"19980214", "Rent received", "1250.50", "2", "F"}),
                   inc_row({"*", "19980215", "Deleted income", "9.99", "1", "F"}),
                   inc_row({"19991231", "Imported payment", "-3.25", "1", "T"})});
    testing::WriteRows(old_.File(l.exp3), exp,
                  {exp_row({"19970101", "1234", "5", "2", "Hardware store", "99.95", "nails"})});
    // A second, blank expense record marked deleted is appended directly; with the deleted income
    // and the deleted account this gives the three deleted records the final message counts.
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), old_.File(l.exp3), true, &t).ok());
    RecordImage r(t->fields());
    r.SetDeleted(true);
    uint32_t recno = 0;
    ASSERT_TRUE(t->Append(r.data(), &recno).ok());
    ASSERT_TRUE(t->Flush().ok());
    // Closes the expense table before the account and folder tables are written.
    t.reset();
    // Accounts: 5 is live and 6 is deleted; both folders are live.
    testing::WriteRows(old_.File(l.acc), {Field("ACCNO", 'N', 4), Field("ACDESC", 'C', 30), Field("ACDED", 'L', 1)},
                  {{"5", "Supplies", "T"}, {"*", "6", "Gone", "F"}});
    testing::WriteRows(old_.File(l.folder), {Field("FOLNO", 'N', 4), Field("FOLNAME", 'C', 30)},
                  {{"1", "Shop"}, {"2", "Rentals"}});
  }

  // Queues the answer to the overwrite warning, then converts through fstore_, so any fault set on
  // faulty_ applies to that run.
  bool Upgrade(bool ok_to_warning = true) {
    ui_.Answer(ok_to_warning);
    return ConvertOldData(*fstore_, QString::fromStdString(old_.path()));
  }

  // Every file in the old directory by name, so a test can prove the conversion only read them.
  std::map<std::string, std::string> OldFiles() const {
    std::map<std::string, std::string> out;
    std::vector<std::string> names;
    EXPECT_TRUE(FileSystem::Default()->ListDir(old_.path(), &names).ok());
    for (const auto& n : names) out[n] = ReadFileBytes(old_.File(n));
    return out;
  }

  TempDir old_;
};

TEST_P(OldDataUpgradeTest, ConvertsLiveRecordsAndLeavesTheOldFilesAlone) {
  const OldLayout& l = GetParam();
  WriteOldData(l);
  // The current folder table spelled otherwise: it is replaced, not doubled.
  ASSERT_EQ(std::rename(dir_.File("FOLDER.dbf").c_str(), dir_.File("Folder.dbf").c_str()), 0);
  // The statement import's ids named records the upgrade replaces; its
  // rules and bank layouts stay.
  WriteStatementTables();
  // Captured after the statement tables are written, so the rules and bank layouts are compared
  // with what an import would have left.
  const auto kept = Tables();
  const auto old_files = OldFiles();
  ASSERT_TRUE(Upgrade());
  EXPECT_EQ(Tables().at("STMRULE"), kept.at("STMRULE"));
  EXPECT_EQ(Tables().at("STMPROF"), kept.at("STMPROF"));
  {
    // The imported ids are emptied to zero records, yet the table keeps every field of its layout.
    std::unique_ptr<DbfTable> ids;
    ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), dir_.File("STMIDS.dbf"), false, &ids).ok());
    EXPECT_EQ(ids->record_count(), 0u);
    EXPECT_EQ(ids->fields().size(), FindLayout(kImportedIdTable)->fields.size());
  }
  EXPECT_TRUE(ui_.texts().back().contains("The ids of the bank statement lines imported were cleared."));
  EXPECT_EQ(OldFiles(), old_files);
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
  // The folder table keeps the spelling it had; no second FOLDER.dbf appears beside it.
  EXPECT_TRUE(FileSystem::Default()->Exists(dir_.File("Folder.dbf")));
  EXPECT_FALSE(FileSystem::Default()->Exists(dir_.File("FOLDER.dbf")));

  store_->OpenIncomes();
  std::vector<IncomeRecord> incomes;
  RecordTable inc = store_->incomes();
  for (Moved p = inc.Top(); p.Found(); p = inc.Skip(1)) {
    incomes.push_back(store_->LoadIncome());
  }
  store_->CloseAll();
  // Of the three income rows the "*" one is dropped, leaving two; "1250.50" becomes 125050 cents,
  // "-3.25" becomes -325, and INCIMP "T" or "F" becomes IncImp.
  ASSERT_EQ(incomes.size(), 2u);
  EXPECT_EQ(incomes[0].IncDate.date(), QDate(1998, 2, 14));
  EXPECT_EQ(incomes[0].IncDesc.trimmed(), "Rent received");
  EXPECT_EQ(incomes[0].IncAmt, Money::FromCents(125050));
  EXPECT_EQ(incomes[0].FolNo, 2);
  EXPECT_FALSE(incomes[0].IncImp);
  EXPECT_EQ(incomes[1].IncAmt, Money::FromCents(-325));
  EXPECT_TRUE(incomes[1].IncImp);
  // The old income table has no account field; every converted income gets account 1 and is not
  // archived.
  for (const IncomeRecord& r : incomes) {
    EXPECT_EQ(r.IncAcc, 1);
    EXPECT_FALSE(r.Archive);
  }

  store_->OpenExpenses();
  RecordTable exp = store_->expenses();
  ASSERT_EQ(exp.RecCount(), 1u);
  const ExpenseRecord expense = store_->LoadExpense();
  EXPECT_EQ(expense.ExpDate.date(), QDate(1997, 1, 1));
  EXPECT_EQ(expense.CheckNo, 1234);
  EXPECT_EQ(expense.AccNo, 5);
  EXPECT_EQ(expense.PayTo.trimmed(), "Hardware store");
  EXPECT_EQ(expense.EMemo.trimmed(), "nails");
  EXPECT_EQ(expense.Amount, Money::FromCents(9995));
  store_->CloseAll();

  // The income chart ends with one account, 1 "Ordinary Income", deductible; the expense chart
  // holds one record, as many as the old account file's live rows.
  store_->OpenIncomeAccounts();
  ASSERT_EQ(store_->income_accounts().RecCount(), 1u);
  const AccountRecord account = store_->LoadIncomeAccount();
  EXPECT_EQ(account.AccNo, 1);
  EXPECT_EQ(account.AcDesc.trimmed(), "Ordinary Income");
  EXPECT_TRUE(account.AcDed);
  store_->CloseAll();
  store_->OpenExpenseAccounts();
  EXPECT_EQ(store_->expense_accounts().RecCount(), 1u);
  store_->CloseAll();
  store_->OpenFolders();
  EXPECT_EQ(store_->folders().RecCount(), 2u);
  store_->CloseAll();
  // One deleted income, one deleted expense and one deleted account make three.
  EXPECT_TRUE(ui_.texts().back().contains("3 records marked deleted"));
}

// Version3 uses the old names as written; Version4MixedCase spells them in other cases and uses
// wider fields plus the extra fields. Test names come from the name member.
INSTANTIATE_TEST_SUITE_P(
    Layouts, OldDataUpgradeTest,
    ::testing::Values(OldLayout{"Version3", "Inc3.dbf", "Exp3.dbf", "Acc.dbf", "Folder.dbf", 30, 10, false},
                      OldLayout{"Version4MixedCase", "INC3.DBF", "exp3.dbf", "ACC.DBF", "folder.DBF", 40,
                                12, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same fixture without a parameter, so the refusal test can name its layout itself.
class OldDataRefusalTest : public OldDataUpgradeTest {};

// A refusal, a cancel and every injected fault leave the current books as
// they were and nothing beside them.
TEST_F(OldDataRefusalTest, EveryFailureLeavesTheBooksWhole) {
  const OldLayout l{"Version3", "Inc3.dbf", "Exp3.dbf", "Acc.dbf", "Folder.dbf", 30, 10, false};
  WriteOldData(l);
  WriteStatementTables();
  const auto before = Tables();
  struct Case {
    std::string name;
    std::function<void()> fault;
    bool answer;
    const char* said;
  };
  // Each case: what to break before the call, the answer to the warning, and a text the ui must
  // have shown.
  std::vector<Case> cases = {
      {"missing table", [&] { std::remove(old_.File("Exp3.dbf").c_str()); }, true,
       "Data files not found in "},
      {"warning cancelled", [] {}, false, "Warning: All previously entered data will be overwritten"},
      {"not a date",
       [&] { testing::WriteRows(old_.File("Inc3.dbf"), {Field("INCDATE", 'C', 8), Field("INCDESC", 'C', 30),
                                                   Field("INCAMT", 'N', 10, 2), Field("FOLNO", 'N', 4),
                                                   Field("INCIMP", 'L', 1)},
                           {{"19981332", "x", "1", "1", "F"}}); },
       true, "'19981332' is not a date"},
      {"missing field",
       [&] { testing::WriteRows(old_.File("Folder.dbf"), {Field("FOLNO", 'N', 4)}, {{"1"}}); }, true,
       "no field FolName"},
      {"number too wide",
       [&] { testing::WriteRows(old_.File("Acc.dbf"), {Field("ACCNO", 'N', 6), Field("ACDESC", 'C', 30),
                                                  Field("ACDED", 'L', 1)},
                           {{"123456", "x", "T"}}); },
       true, "does not fit 4 digits"},
  };
  // Several write budgets, so the disk fills at different points of the conversion.
  for (int64_t budget : {0, 100, 300, 600, 900}) {
    cases.push_back({"disk full after " + std::to_string(budget),
                     [this, budget] { faulty_.set_write_budget(budget); }, true, "could not be converted"});
  }
  // Each run lets a different number of renames succeed before one fails.
  for (int k = 0; k < 19; ++k) {
    cases.push_back({"rename " + std::to_string(k) + " fails", [this, k] { faulty_.fail_rename_after(k); },
                     true, "could not be converted"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir keep;
    testing::CopyDirFiles(old_.path(), keep.path());
    ui_.Clear();
    c.fault();
    try {
    // The missing-table case, told apart by its expected text starting with "Data files", calls
    // ConvertOldData without queuing an answer to the warning.
    if (std::string(c.said).rfind("Data files", 0) == 0) {
      EXPECT_FALSE(ConvertOldData(*fstore_, QString::fromStdString(old_.path())));
    } else {
      EXPECT_FALSE(Upgrade(c.answer));
    }
    } catch (const testing::ProgramExit& e) {
      ADD_FAILURE() << e.message;
    }
    // Both faults are switched off so that the next case starts without them.
    faulty_.set_write_budget(-1);
    faulty_.fail_rename_after(-1);
    bool said = false;
    for (const QString& t : ui_.texts()) said = said || t.contains(c.said);
    EXPECT_TRUE(said);
    EXPECT_TRUE(Tables() == before);  // (not printed: whole files)
    EXPECT_TRUE(Leftovers(dir_.path()).empty());
    EXPECT_FALSE(ui_.progress_visible());
    // The old directory is put back from keep, since a case may have removed or rewritten one of
    // the four files.
    for (const char* n : {"Inc3.dbf", "Exp3.dbf", "Acc.dbf", "Folder.dbf"}) std::remove(old_.File(n).c_str());
    testing::CopyDirFiles(keep.path(), old_.path());
  }
}

// With neither candidate present the answer is empty. root/tarn is found through an upper-case
// INC3.DBF; once home/tarn_bus holds Inc3.dbf, that directory is returned in its place.
TEST(OldDataStartTest, OpensOnTarnBusThenTarn) {
  TempDir home, root;
  FileSystem* fs = FileSystem::Default();
  const QStringList roots = {QString::fromStdString(home.path()), QString::fromStdString(root.path())};
  EXPECT_EQ(OldDataStartDirectory(fs, roots), "");
  ASSERT_TRUE(fs->CreateDir(root.File("tarn")).ok());
  testing::WriteFileBytes(root.File("tarn/INC3.DBF"), "x");
  EXPECT_EQ(OldDataStartDirectory(fs, roots).toStdString(), root.File("tarn"));
  ASSERT_TRUE(fs->CreateDir(home.File("tarn_bus")).ok());
  testing::WriteFileBytes(home.File("tarn_bus/Inc3.dbf"), "x");
  EXPECT_EQ(OldDataStartDirectory(fs, roots).toStdString(), home.File("tarn_bus"));
}

}  // namespace
}  // namespace kpr
