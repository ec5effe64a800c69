// kpr_crash_step: one step of the crash harness (tests/crash/crash_harness)
// that kprdata has no command for, run in a process of its own so that a
// planned fault (KPR_FAULT_PLAN) can kill it anywhere.
//
//   kpr_crash_step start DIR            what the program does on a data
//                                       directory as it starts: the books
//                                       opened (OpenBooks: a replacement
//                                       finished, an unfinished bulk change
//                                       rolled back, indexes rebuilt), every
//                                       table opened, closed
//   kpr_crash_step OPERATION DIR        one record operation, as the forms
//                                       run it (see kOperations; an append
//                                       enters forty records), the pack the
//                                       program runs as it closes after
//                                       deletions (exit-pack), or the Erase
//                                       Data command answered OK throughout
//                                       (erase)
//   kpr_crash_step old-data OLDDIR N    writes version 3 tables of N income
//                                       and N expense rows for an upgrade
//
// Exit status: 0 done, 1 the operation failed (the program's fatal path, a
// refused write, or a warning shown), 2 a wrong command line.
#include <QDate>
#include <QDateTime>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "classify/account_operations.h"
#include "classify/folder_operations.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "engine/dbf_table.h"
#include "maint/book_opening.h"
#include "maint/erase_data.h"
#include "maint/pack_tables.h"
#include "tests/support/table_helpers.h"
#include "tools/console_ui.h"

namespace kpr {
namespace {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Check(const Status& s) {
  if (!s.ok()) throw Fatal(s.message());
}

// The books opened as the program opens them (MainWindow::StartUp).
void Start(DataStore& s) {
  BookOpening how;
  how.lock_read_only = true;
  how.refuse_unmended_read_only = true;
  OpenedBooks opened;
  Check(OpenBooks(s, how, &opened));
  s.OpenIncomes();
  s.OpenExpenses();
  s.OpenFolders();
  s.OpenExpenseAccounts();
  s.OpenIncomeAccounts();
  s.OpenSettings();
  s.CloseAll();
}

// The first live folder or account other than `not_this`, by number.
int FirstFolder(DataStore& s, int not_this) {
  s.OpenFolders();
  RecordTable t = s.folders();
  for (Moved p = t.Top(); p.Found(); p = t.Skip(1)) {
    const int n = static_cast<int>(t.Long(s.fol_f().FolNo));
    if (n != not_this) return n;
  }
  throw Fatal("no folder");
}

int FirstAccount(DataStore& s, const AccountChart& chart, int not_this) {
  chart.Open(s);
  RecordTable t = chart.table(s);
  for (Moved p = t.Top(); p.Found(); p = t.Skip(1)) {
    const int n = static_cast<int>(t.Long(chart.fields(s).AccNo));
    if (n != not_this) return n;
  }
  throw Fatal("no account");
}

// Records entered one after another, as the entry form saves each ("Add
// another"): a session's worth.
constexpr int kEntered = 40;

void AppendIncome(DataStore& s) {
  s.OpenIncomes();
  for (int i = 0; i < kEntered; ++i) {
    Check(s.incomes().AppendBlank());
    Check(s.StoreIncome({1 + i % 2, QDateTime(QDate(2026, 6, 1).addDays(i), QTime(0, 0)),
                "Added by hand " + QString::number(i), Money::FromCents(12345 + i), 1, false, false}));
    Check(s.incomes().Flush());
  }
  s.CloseAll();
}

void AppendExpense(DataStore& s) {
  s.OpenExpenses();
  for (int i = 0; i < kEntered; ++i) {
    Check(s.expenses().AppendBlank());
    Check(s.StoreExpense({QDateTime(QDate(2026, 6, 1).addDays(i), QTime(0, 0)), 4321 + i, 1 + i % 2, 1,
                 "Hardware store", Money::FromCents(9995 + i), "nails", false}));
    Check(s.expenses().Flush());
  }
  s.CloseAll();
}

void RenumberFolderOp(DataStore& s) {
  const int from = FirstFolder(s, -1);
  RenumberFolder(s, FindFolder(s, from), from, kMaxClassNumber, "Renumbered");
}

void MergeFoldersOp(DataStore& s) {
  const int from = FirstFolder(s, -1), into = FirstFolder(s, from);
  const uint32_t recno = FindFolder(s, from), target = FindFolder(s, into);
  MergeFolder(s, recno, from, target, into, "Merged");
}

void DeleteFolderOp(DataStore& s) {
  const int n = FirstFolder(s, -1);
  DeleteFolderCascade(s, n, FindFolder(s, n));
}

const AccountChart kExpenseChart(AccountKind::kExpense);

void RenumberAccountOp(DataStore& s) {
  const int from = FirstAccount(s, kExpenseChart, -1);
  const uint32_t recno = FindAccount(s, kExpenseChart, from);
  RenumberAccount(s, kExpenseChart, recno, from, {kMaxClassNumber, "Renumbered", true});
}

void MergeAccountsOp(DataStore& s) {
  const int from = FirstAccount(s, kExpenseChart, -1);
  const int into = FirstAccount(s, kExpenseChart, from);
  const uint32_t recno = FindAccount(s, kExpenseChart, from);
  const uint32_t target = FindAccount(s, kExpenseChart, into);
  MergeAccount(s, kExpenseChart, recno, from, target, {into, "Merged", true});
}

void DeleteAccountOp(DataStore& s) {
  const int n = FirstAccount(s, kExpenseChart, -1);
  DeleteAccountCascade(s, kExpenseChart, n, FindAccount(s, kExpenseChart, n));
}

// As the main window does on leaving when records were deleted.
void ExitPackOp(DataStore& s) { PackTables(s); }

void EraseOp(DataStore& s) { EraseData(s); }

// The console's answers, or OK to every question (the erase asks one per
// table); remembers a warning or error shown, which is how the pack on
// leaving and the erase report a failure.
class StepUi : public ConsoleUi {
 public:
  explicit StepUi(bool agree) : agree_(agree) {}
  bool Message(Kind kind, Buttons buttons, const QString& text) override {
    if (kind != Kind::kInformation) complained_ = true;
    const bool answer = ConsoleUi::Message(kind, buttons, text);
    return agree_ || answer;
  }
  bool complained() const { return complained_; }

 private:
  bool agree_;
  bool complained_ = false;
};

struct Operation {
  const char* name;
  void (*run)(DataStore&);
};

const Operation kOperations[] = {
    {"start", Start},
    {"append-income", AppendIncome},
    {"append-expense", AppendExpense},
    {"renumber-folder", RenumberFolderOp},
    {"merge-folders", MergeFoldersOp},
    {"delete-folder", DeleteFolderOp},
    {"renumber-account", RenumberAccountOp},
    {"merge-accounts", MergeAccountsOp},
    {"delete-account", DeleteAccountOp},
    {"exit-pack", ExitPackOp},
    {"erase", EraseOp},
};

// Version 3 tables as the old program left them (dates as D fields,
// amounts ten wide), every seventh row deleted.
void WriteOldData(const std::string& dir, int rows) {
  using testing::Field;
  struct Old {
    const char* file;
    std::vector<DbfField> fields;
    std::function<std::vector<std::string>(int)> row;
  };
  auto date = [](int i) {
    return QDate(1998, 1, 1).addDays(i % 700).toString("yyyyMMdd").toStdString();
  };
  const Old tables[] = {
      {"Inc3.dbf",
       {Field("INCDATE", 'D', 8), Field("INCDESC", 'C', 30), Field("INCAMT", 'N', 10, 2),
        Field("FOLNO", 'N', 4), Field("INCIMP", 'L', 1)},
       [&](int i) {
         return std::vector<std::string>{date(i), "Income " + std::to_string(i),
                                         std::to_string(i % 900) + ".25", std::to_string(1 + i % 3),
                                         i % 5 == 0 ? "T" : "F"};
       }},
      {"Exp3.dbf",
       {Field("EXPDATE", 'D', 8), Field("CHECKNO", 'N', 8), Field("ACCNO", 'N', 4),
        Field("FOLNO", 'N', 4), Field("PAYTO", 'C', 30), Field("AMOUNT", 'N', 10, 2),
        Field("EMEMO", 'C', 30)},
       [&](int i) {
         return std::vector<std::string>{date(i), std::to_string(1000 + i), std::to_string(1 + i % 4),
                                         std::to_string(1 + i % 3), "Payee " + std::to_string(i),
                                         std::to_string(i % 700) + ".50", "memo"};
       }},
      {"Acc.dbf",
       {Field("ACCNO", 'N', 4), Field("ACDESC", 'C', 30), Field("ACDED", 'L', 1)},
       [](int i) {
         return std::vector<std::string>{std::to_string(1 + i), "Account " + std::to_string(1 + i),
                                         i % 2 == 0 ? "T" : "F"};
       }},
      {"Folder.dbf",
       {Field("FOLNO", 'N', 4), Field("FOLNAME", 'C', 30)},
       [](int i) {
         return std::vector<std::string>{std::to_string(1 + i), "Folder " + std::to_string(1 + i)};
       }},
  };
  for (const Old& old : tables) {
    const std::string path = JoinPath(dir, old.file);
    std::remove(path.c_str());
    Check(testing::MakeTable(path, old.fields));
    std::unique_ptr<DbfTable> t;
    Check(DbfTable::Open(FileSystem::Default(), path, true, &t));
    RecordImage r(t->fields());
    const int n = std::string(old.file) == "Acc.dbf" ? 4 : std::string(old.file) == "Folder.dbf" ? 3 : rows;
    for (int i = 0; i < n; ++i) {
      r.Clear();
      r.SetDeleted(i % 7 == 6 && n == rows);
      const std::vector<std::string> values = old.row(i);
      for (size_t f = 0; f < values.size(); ++f) {
        const DbfField& field = t->fields()[f];
        std::string v = values[f];
        if (field.type == 'N' && v.size() < field.width) v.insert(0, field.width - v.size(), ' ');
        r.SetText(static_cast<int>(f), v);
      }
      uint32_t recno = 0;
      Check(t->Append(r.data(), &recno));
    }
    Check(t->Flush());
  }
}

int Run(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  if (op == "old-data" && argc == 4) {
    WriteOldData(argv[2], std::stoi(argv[3]));
    return 0;
  }
  for (const Operation& o : kOperations) {
    if (op != o.name || argc != 3) continue;
    StepUi ui(/*agree=*/op == "erase");
    DataStore store(argv[2], &ui);
    store.SetExitHandler([](const std::string& m) { throw Fatal(m); });
    if (!store.LockDataDirectory()) throw Fatal(std::string(argv[2]) + ": in use");
    o.run(store);
    store.CloseAll();
    return ui.complained() ? 1 : 0;
  }
  std::fputs("usage: kpr_crash_step start|append-income|append-expense|renumber-folder|"
             "merge-folders|delete-folder|renumber-account|merge-accounts|delete-account|"
             "exit-pack|erase DIR\n"
             "       kpr_crash_step old-data OLDDIR ROWS\n",
             stderr);
  return 2;
}

}  // namespace
}  // namespace kpr

int main(int argc, char** argv) {
  try {
    return kpr::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kpr_crash_step: %s\n", e.what());
    return 1;
  }
}
