/*
 * Writes a fixed demonstration business into dir. The folders and both charts of accounts come
 * from the constant tables. The income and expense records come from walking every day from 1
 * January of last year up to today with a generator that has a fixed seed. The records are first
 * collected in vectors, then each table is written in turn through DataWriter with a callback that
 * fills record i. The first failing write returns at once, and Finish is reached only when all of
 * them succeed. The same today gives the same records, but the range grows with the date.
 */
#include "tools/sample_data.h"

#include <QDate>
#include <cstdint>
#include <vector>

#include "data/table_names.h"
#include "tools/data_writer.h"

namespace kpr {
namespace {

struct Account {
  int number;
  const char* name;
  bool flag;  // taxable (income) or deductible (expense)
};

const Account kIncomeAccounts[] = {
    {1, "Design Fees", true},     {2, "Print Sales", true},   {3, "Workshop Tickets", true},
    {4, "Bank Interest", false},  {5, "Grant Income", false},
};

const Account kExpenseAccounts[] = {
    {10, "Advertising", true},      {20, "Office Supplies", true}, {30, "Studio Rent", true},
    {40, "Utilities", true},        {50, "Printing Materials", true}, {60, "Travel", true},
    {70, "Software Subscriptions", true}, {80, "Owner Draw", false}, {90, "Personal Meals", false},
};

// Exactly three folders, numbered 1 to 3 when written. Those are the numbers the payees and
// incomes use.
const char* const kFolders[] = {"Studio", "Print Shop", "Workshops"};

const char* const kClients[] = {"Harbor Cafe", "Lindqvist Dental", "Maple Street Books",
                                "North Shore Rowing", "Ortega Family Farm", "Pine Hill School",
                                "Quarry Lane Brewery", "Riverside Clinic"};

// A payee whose low equals its high is treated as a fixed monthly charge on the 1st. Otherwise the
// amount is drawn between low and high.
struct Payee {
  int account;
  const char* name;
  const char* memo;
  double low, high;
  int folder;
};

const Payee kPayees[] = {
    {10, "County Gazette", "Quarter page ad", 120, 380, 1},
    {20, "Staples", "Paper, toner", 25, 160, 1},
    {30, "Dockside Properties", "Monthly rent", 950, 950, 1},
    {40, "City Power & Light", "Electric bill", 80, 210, 1},
    {50, "Paper Mill Supply", "Card stock", 140, 620, 2},
    {60, "Amtrak", "Client visit", 60, 240, 3},
    {70, "Adobe", "Creative Cloud", 59.99, 59.99, 1},
    {80, "Owner", "Draw", 500, 1500, 1},
    {90, "Corner Deli", "Lunch", 9.5, 38, 3},
};

// A 64-bit linear congruential generator whose Next returns the top 31 bits of the state. Below
// needs n above 0.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint32_t Next() {
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(s_ >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  double Between(double lo, double hi) {
    // The range is cut into 10001 even steps, so both ends can come out. With k=5000, Between(85,
    // 2400) gives 85 + 2315 * 0.5 = 1242.5.
    return lo + (hi - lo) * (Next() % 10001) / 10000.0;
  }

 private:
  uint64_t s_;
};

// Dates are stored as eight digits: year, then month, then day.
std::string Ymd(const QDate& d) { return d.toString("yyyyMMdd").toStdString(); }

struct Income {
  QDate date;
  int account, folder;
  std::string desc;
  double amount;
  bool imported, archived;
};

struct Expense {
  QDate date;
  int check, account, folder;
  std::string payee, memo;
  double amount;
  bool archived;
};

}  // namespace

Status WriteSampleData(const std::string& dir) {
  std::unique_ptr<DataWriter> w;
  KPR_RETURN_IF_ERROR(DataWriter::Start(dir, &w));

  const QDate today = QDate::currentDate();
  const QDate first(today.year() - 1, 1, 1);
  // Records dated before 1 July of last year are marked archived.
  const QDate archive_before(today.year() - 1, 7, 1);
  Rng rng(20260101);

  std::vector<Income> incomes;
  std::vector<Expense> expenses;
  // Check numbers count up from 1001 and are used only by expenses paid by check. Others store 0.
  int check = 1001;
  for (QDate d = first; d <= today; d = d.addDays(1)) {
    // Only weekdays (dayOfWeek 1 to 5) can have a sale, on about one in three of them. Every call
    // to rng moves the sequence on, so reordering these calls changes all later records.
    if (d.dayOfWeek() <= 5 && rng.Below(3) == 0) {
      // Account 1 six times in ten, otherwise account 2 or 3 equally. The folder follows the
      // account number one to one.
      const int acc = rng.Below(10) < 6 ? 1 : 2 + rng.Below(2);
      const int folder = acc == 1 ? 1 : acc == 2 ? 2 : 3;
      const bool imported = acc == 1 && rng.Below(3) == 0;
      std::string desc = imported ? "Invoice payment" : std::string(kClients[rng.Below(8)]);
      incomes.push_back({d, acc, folder, desc, rng.Between(85, 2400), imported, d < archive_before});
    }
    if (d.day() == 28) {
      incomes.push_back({d, 4, 1, "Savings interest", rng.Between(3, 12), false, d < archive_before});
    }
    if (d.month() == 3 && d.day() == 15) {
      incomes.push_back({d, 5, 3, "Arts council grant", 2500.00, false, d < archive_before});
    }
    for (const Payee& p : kPayees) {
      const bool monthly = p.low == p.high;
      // Because of short-circuiting, Below(16) is drawn only for payees that are not monthly.
      // Monthly ones fire on the 1st, and the others on about one day in sixteen each.
      if ((monthly && d.day() == 1) || (!monthly && rng.Below(16) == 0)) {
        // Rent (30) and printing materials (50) are always paid by check, and any other payee on
        // one in four. The draw is made only for those others.
        const bool by_check = p.account == 30 || p.account == 50 || rng.Below(4) == 0;
        expenses.push_back({d, by_check ? check++ : 0, p.account, p.folder, p.name, p.memo,
                            rng.Between(p.low, p.high), d < archive_before});
      }
    }
  }

  KPR_RETURN_IF_ERROR(w->WriteTable(kFolderTable, 3, [&](RecordImage& r, uint64_t i) {
    r.SetNumber(0, static_cast<double>(i + 1));
    r.SetText(1, kFolders[i]);
  }));
  KPR_RETURN_IF_ERROR(w->WriteTable(kIncomeAccountTable, std::size(kIncomeAccounts), [&](RecordImage& r, uint64_t i) {
    r.SetNumber(0, kIncomeAccounts[i].number);
    r.SetText(1, kIncomeAccounts[i].name);
    r.SetLogical(2, kIncomeAccounts[i].flag);
  }));
  KPR_RETURN_IF_ERROR(w->WriteTable(kExpenseAccountTable, std::size(kExpenseAccounts), [&](RecordImage& r, uint64_t i) {
    r.SetNumber(0, kExpenseAccounts[i].number);
    r.SetText(1, kExpenseAccounts[i].name);
    r.SetLogical(2, kExpenseAccounts[i].flag);
  }));
  KPR_RETURN_IF_ERROR(w->WriteTable(kIncomeTable, incomes.size(), [&](RecordImage& r, uint64_t i) {
    const Income& in = incomes[i];
    r.SetNumber(0, in.account);
    r.SetLogical(1, in.imported);
    r.SetText(2, Ymd(in.date));
    r.SetText(3, in.desc);
    r.SetNumber(4, in.amount);
    r.SetNumber(5, in.folder);
    r.SetLogical(6, in.archived);
  }));
  KPR_RETURN_IF_ERROR(w->WriteTable(kExpenseTable, expenses.size(), [&](RecordImage& r, uint64_t i) {
    const Expense& e = expenses[i];
    r.SetText(0, Ymd(e.date));
    r.SetNumber(1, e.check);
    r.SetNumber(2, e.account);
    r.SetNumber(3, e.folder);
    r.SetText(4, e.payee);
    r.SetNumber(5, e.amount);
    r.SetText(6, e.memo);
    r.SetLogical(7, e.archived);
  }));
  // The settings record sets fields 0, 1, 2 and 4 only.
  KPR_RETURN_IF_ERROR(w->WriteTable(kSettingsTable, 1, [&](RecordImage& r, uint64_t) {
    r.SetText(0, "Riverside Design & Print");
    r.SetNumber(1, 1);
    r.SetNumber(2, 1);
    r.SetNumber(4, 0);
  }));
  return w->Finish();
}

}  // namespace kpr
