// The search of the Find window and kprdata find over a small book: each
// criterion alone and with others, read through the tags and in record
// order (which must find the same records), the totals, sorting, a search
// stopped before its end, a worker thread and books that cannot be read.
#include "data/record_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/data_dir.h"
#include "tests/support/find_book.h"

namespace kpr {
namespace {

using testing::DataDirFixture;
using Route = RecordSearch::Route;

// "I1 I2 E5": the rows' tables and record numbers, in the rows' order.
std::string Names(const FoundRecords& found) {
  std::string out;
  for (size_t row = 0; row < found.size(); ++row) {
    const FoundRecord r = found.at(row);
    out += (out.empty() ? "" : " ") + std::string(r.kind == EntryKind::kIncome ? "I" : "E") +
           std::to_string(r.recno);
  }
  return out;
}

Money Cents(qint64 c) { return Money::FromCents(c); }
QDate Day(int y, int m, int d) { return QDate(y, m, d); }

class RecordSearchTest : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    testing::FillFindBook(*store_);
  }

  // The names found, the same through the tags and in record order.
  std::string Find(const FindCriteria& c) {
    FoundRecords by_tags, in_order;
    RecordSearch search(*store_);
    EXPECT_TRUE(search.Run(c, nullptr, &by_tags).ok());
    search.set_use_tags(false);
    EXPECT_TRUE(search.Run(c, nullptr, &in_order).ok());
    EXPECT_EQ(Names(by_tags), Names(in_order)) << "through the tags, then in record order";
    EXPECT_TRUE(by_tags.complete());
    return Names(by_tags);
  }
};

struct Case {
  const char* name;
  FindCriteria criteria;
  const char* found;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const auto add = [&](const char* name, const char* found, auto set) {
    FindCriteria c;
    set(c);
    cases.push_back({name, c, found});
  };
  // Never I4 or E4 (deleted), nor I3 or E3 (archived) unless asked for.
  add("nothing asked", "I1 I2 I5 I6 E1 E2 E5", [](FindCriteria&) {});
  add("archived too", "I1 I2 I3 I5 I6 E1 E2 E3 E5", [](FindCriteria& c) { c.archived = true; });
  add("text without accents", "I1 E1", [](FindCriteria& c) { c.text = "cafe"; });
  add("text with accents, in capitals", "I1 E1", [](FindCriteria& c) { c.text = "CAFÉ"; });
  add("text across punctuation", "E1", [](FindCriteria& c) { c.text = "müller söhne"; });
  add("text in the memo only", "E2", [](FindCriteria& c) { c.text = "Paper Toner"; });
  add("text in the payee", "E1", [](FindCriteria& c) { c.text = "sohne"; });
  add("text within a word", "I2", [](FindCriteria& c) { c.text = "voic"; });
  add("text of two words, in either order", "", [](FindCriteria& c) { c.text = "muller cafe"; });
  add("text archived too", "I1 I3 E1", [](FindCriteria& c) {
    c.text = "muller";
    c.archived = true;
  });
  add("text of punctuation only looks for nothing", "I1 I2 I5 I6 E1 E2 E5",
      [](FindCriteria& c) { c.text = " ,;- "; });
  add("text found nowhere", "", [](FindCriteria& c) { c.text = "zebra"; });
  add("amount exactly", "I1 E1", [](FindCriteria& c) { c.SetAmount(Cents(10000)); });
  add("amount from", "I1 I2 I6 E1", [](FindCriteria& c) { c.min_amount = Cents(10000); });
  add("amount from a cent more", "I2 I6", [](FindCriteria& c) { c.min_amount = Cents(10001); });
  add("amount to", "I1 I5 E1 E2 E5", [](FindCriteria& c) { c.max_amount = Cents(10000); });
  add("amount to a cent less", "I5 E2 E5", [](FindCriteria& c) { c.max_amount = Cents(9999); });
  add("amount below zero", "E5", [](FindCriteria& c) { c.max_amount = Cents(-1); });
  add("amount range archived too", "I1 I3 E1", [](FindCriteria& c) {
    c.min_amount = Cents(9999);
    c.max_amount = Cents(10000);
    c.archived = true;
  });
  add("from a date", "I6 E2", [](FindCriteria& c) { c.from = Day(2025, 3, 31); });
  add("through a date", "I1 E1 E5", [](FindCriteria& c) { c.through = Day(2025, 3, 2); });
  add("one day", "I6 E2", [](FindCriteria& c) { c.from = c.through = Day(2025, 3, 31); });
  add("dates archived too", "I3 I6 E2 E3", [](FindCriteria& c) {
    c.from = Day(2025, 3, 31);
    c.archived = true;
  });
  add("dates beyond the years a tag's keys hold", "I1 I2 I6 E1 E2 E5", [](FindCriteria& c) {
    c.from = Day(-1, 1, 1);
    c.through = Day(10000, 1, 1);
  });
  add("incomes", "I1 I2 I5 I6", [](FindCriteria& c) { c.kinds = FindKinds::kIncomes; });
  add("expenses", "E1 E2 E5", [](FindCriteria& c) { c.kinds = FindKinds::kExpenses; });
  add("an income account", "I1 I6", [](FindCriteria& c) { c.account = 1; });
  add("an expense account", "E1 E5", [](FindCriteria& c) { c.account = 10; });
  add("an expense account among incomes", "", [](FindCriteria& c) {
    c.account = 10;
    c.kinds = FindKinds::kIncomes;
  });
  add("an account and dates", "I6", [](FindCriteria& c) {
    c.account = 1;
    c.from = Day(2025, 3, 2);
  });
  add("an account through a date", "I1", [](FindCriteria& c) {
    c.account = 1;
    c.through = Day(2025, 3, 30);
  });
  add("a folder", "I2 I5 I6 E2 E5", [](FindCriteria& c) { c.folder = 2; });
  add("a check", "E1", [](FindCriteria& c) { c.check = 1001; });
  add("a check of a deleted expense", "", [](FindCriteria& c) { c.check = 1003; });
  add("a check of an archived expense", "E3", [](FindCriteria& c) {
    c.check = 1002;
    c.archived = true;
  });
  add("all at once", "E1", [](FindCriteria& c) {
    c.text = "CAFE";
    c.SetAmount(Cents(10000));
    c.from = Day(2025, 3, 1);
    c.through = Day(2025, 3, 31);
    c.account = 10;
    c.folder = 1;
    c.check = 1001;
    c.kinds = FindKinds::kExpenses;
  });
  add("all at once but one", "", [](FindCriteria& c) {
    c.text = "CAFE";
    c.SetAmount(Cents(10000));
    c.from = Day(2025, 3, 3);  // E1 is of 2 March
    c.account = 10;
    c.folder = 1;
  });
  return cases;
}

TEST_F(RecordSearchTest, EachCriterionAloneAndCombined) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.criteria), c.found);
  }
}

// Which records each table's read takes in: the whole table (6 incomes and
// 5 expenses, the deleted ones too), or only those the tag's key range
// names (the tags hold no deleted record, and the archived ones).
TEST_F(RecordSearchTest, TagsAreReadWhereTheCriteriaNameKeysOnly) {
  struct RouteCase {
    const char* name;
    FindCriteria criteria;
    Route incomes;
    size_t incomes_read;
    Route expenses;
    size_t expenses_read;
  };
  std::vector<RouteCase> cases;
  const auto add = [&](const char* name, Route in, size_t in_read, Route ex, size_t ex_read, auto set) {
    FindCriteria c;
    set(c);
    cases.push_back({name, c, in, in_read, ex, ex_read});
  };
  add("text", Route::kRecordOrder, 6, Route::kRecordOrder, 5, [](FindCriteria& c) { c.text = "cafe"; });
  add("from a date", Route::kDateTag, 3, Route::kDateTag, 3,
      [](FindCriteria& c) { c.from = Day(2025, 3, 2); });
  add("through a date", Route::kDateTag, 3, Route::kDateTag, 2,  // I5's blank date is a key too
      [](FindCriteria& c) { c.through = Day(2025, 3, 15); });
  add("an account", Route::kAccountTag, 3, Route::kAccountTag, 0, [](FindCriteria& c) { c.account = 1; });
  add("an account through a date", Route::kAccountTag, 1, Route::kAccountTag, 0, [](FindCriteria& c) {
    c.account = 1;
    c.through = Day(2025, 3, 30);
  });
  add("an account from a date", Route::kAccountTag, 2, Route::kAccountTag, 0, [](FindCriteria& c) {
    c.account = 1;
    c.from = Day(2025, 3, 2);
  });
  add("a check", Route::kNotSearched, 0, Route::kRecordOrder, 5, [](FindCriteria& c) { c.check = 1001; });
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordSearch search(*store_);
    FoundRecords found;
    ASSERT_TRUE(search.Run(c.criteria, nullptr, &found).ok());
    EXPECT_EQ(search.route(EntryKind::kIncome), c.incomes);
    EXPECT_EQ(search.records_read(EntryKind::kIncome), c.incomes_read);
    EXPECT_EQ(search.route(EntryKind::kExpense), c.expenses);
    EXPECT_EQ(search.records_read(EntryKind::kExpense), c.expenses_read);
  }
}

// A range that holds a large share of a table is not read through the tag:
// one pass in record order costs less. A smaller one is, its records read
// in record order whatever the order of their keys. Either finds the same.
TEST_F(RecordSearchTest, ARangeOfMostOfATableIsReadInRecordOrder) {
  store_->OpenIncomes();
  for (int i = 0; i < 100; ++i) {  // records 7 to 106, on two days taken in turn
    ASSERT_TRUE(store_->incomes().AppendBlank().ok());
    ASSERT_TRUE(store_->StoreIncome({2, QDateTime(Day(2025, 5, 5 + i % 2), QTime()), "Daily", Cents(100 + i),
                                     1, false, false})
                    .ok());
  }
  store_->CloseAll();
  FindCriteria both_days, one_day;
  both_days.from = one_day.from = one_day.through = Day(2025, 5, 5);
  both_days.through = Day(2025, 5, 6);
  RecordSearch search(*store_);
  FoundRecords found;
  ASSERT_TRUE(search.Run(both_days, nullptr, &found).ok());
  EXPECT_EQ(found.size(), 100u);
  EXPECT_EQ(search.route(EntryKind::kIncome), Route::kRecordOrder);
  EXPECT_EQ(search.records_read(EntryKind::kIncome), 106u);
  EXPECT_EQ(search.route(EntryKind::kExpense), Route::kDateTag);
  EXPECT_EQ(Find(both_days), Names(found));

  ASSERT_TRUE(search.Run(one_day, nullptr, &found).ok());
  EXPECT_EQ(found.size(), 50u);
  EXPECT_EQ(search.route(EntryKind::kIncome), Route::kDateTag);
  EXPECT_EQ(search.records_read(EntryKind::kIncome), 50u);
  EXPECT_EQ(Find(one_day), Names(found));
  EXPECT_EQ(found.at(0).recno, 7u);
  EXPECT_EQ(found.at(49).recno, 105u);
}

TEST_F(RecordSearchTest, RowsCarryTheRecordsValuesAndTheTotalsTheirSum) {
  FindCriteria c;
  c.archived = true;
  FoundRecords found;
  ASSERT_TRUE(RecordSearch(*store_).Run(c, nullptr, &found).ok());
  ASSERT_EQ(Names(found), "I1 I2 I3 I5 I6 E1 E2 E3 E5");
  const FoundRecord i1 = found.at(0);
  EXPECT_EQ(i1.date, Day(2025, 3, 1));
  EXPECT_EQ(i1.account, 1);
  EXPECT_EQ(i1.folder, 1);
  EXPECT_EQ(i1.check, 0);
  EXPECT_EQ(i1.amount, Cents(10000));
  EXPECT_EQ(i1.Signed(), Cents(10000));
  EXPECT_EQ(i1.text, QString::fromUtf8("Café Müller"));  // without the field's blanks
  EXPECT_EQ(i1.memo, "");
  EXPECT_FALSE(i1.archived);
  EXPECT_TRUE(found.at(2).archived);
  EXPECT_FALSE(found.at(3).date.isValid());  // I5 has no date
  const FoundRecord e1 = found.at(5);
  EXPECT_EQ(e1.check, 1001);
  EXPECT_EQ(e1.account, 10);
  EXPECT_EQ(e1.memo, QString::fromUtf8("Café supplies"));
  EXPECT_EQ(e1.Signed(), Cents(-10000));

  const FoundTotals& t = found.totals();
  EXPECT_EQ(t.incomes, 5u);
  EXPECT_EQ(t.expenses, 4u);
  EXPECT_EQ(t.count(), 9u);
  EXPECT_EQ(t.income, Cents(10000 + 25050 + 9999 + 1000 + 10001));
  EXPECT_EQ(t.expense, Cents(-(10000 + 4599 + 95000 - 2000)));
  EXPECT_EQ(t.net(), t.income + t.expense);
}

TEST_F(RecordSearchTest, SortsByEachColumnBothWays) {
  FoundRecords found;
  ASSERT_TRUE(RecordSearch(*store_).Run(FindCriteria(), nullptr, &found).ok());
  const struct {
    FoundColumn column;
    const char* ascending;
  } cases[] = {
      {FoundColumn::kDate, "I5 E5 I1 E1 I2 I6 E2"},  // no date first; a day's incomes first
      {FoundColumn::kKind, "I1 I2 I5 I6 E1 E2 E5"},
      {FoundColumn::kAccount, "I1 I6 I2 I5 E1 E5 E2"},
      {FoundColumn::kFolder, "I1 E1 I2 I5 I6 E2 E5"},
      {FoundColumn::kCheck, "I1 I2 I5 I6 E2 E5 E1"},
      {FoundColumn::kAmount, "E5 I5 E2 I1 E1 I6 I2"},
      // Without case or accents: café, interest, invoice, müller, no date, refund, staples.
      {FoundColumn::kText, "I1 I6 I2 E1 I5 E5 E2"},
      {FoundColumn::kRecord, "I1 E1 I2 E2 I5 E5 I6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    found.Sort(c.column, false);
    EXPECT_EQ(Names(found), c.ascending);
    found.Sort(c.column, true);
    std::string reversed, name;
    for (const char ch : std::string(c.ascending) + " ") {
      if (ch != ' ') {
        name += ch;
      } else {
        reversed = name + (reversed.empty() ? "" : " ") + reversed;
        name.clear();
      }
    }
    EXPECT_EQ(Names(found), reversed);
  }
  found.Sort(FoundColumn::kAmount, false);
  EXPECT_EQ(found.RowOf(EntryKind::kIncome, 1), 3u);
  EXPECT_EQ(found.RowOf(EntryKind::kExpense, 1), 4u);
  EXPECT_EQ(found.RowOf(EntryKind::kExpense, 4), std::nullopt);  // deleted: never found

  // Found again into the same rows, which come in record order: the order
  // they were sorted in before is not taken for theirs.
  ASSERT_TRUE(RecordSearch(*store_).Run(FindCriteria(), nullptr, &found).ok());
  EXPECT_EQ(Names(found), "I1 I2 I5 I6 E1 E2 E5");
  found.Sort(FoundColumn::kAmount, false);
  EXPECT_EQ(Names(found), "E5 I5 E2 I1 E1 I6 I2");
}

TEST_F(RecordSearchTest, TsvLinesAreTheSameInEveryLocale) {
  FindCriteria c;
  c.text = "muller";
  c.archived = true;
  FoundRecords found;
  ASSERT_TRUE(RecordSearch(*store_).Run(c, nullptr, &found).ok());
  EXPECT_EQ(FoundRecords::TsvHeading(), "record\tkind\tdate\taccount\tfolder\tcheck\tamount\ttext");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.TsvLine(0), "1\tincome\t2025-03-01\t1\t1\t\t100.00\tCaf\xc3\xa9 M\xc3\xbcller");
  EXPECT_EQ(found.TsvLine(1), "3\tincome\t2025-04-01\t1\t1\t\t99.99\tCAFE MULLER INC");
  EXPECT_EQ(found.TsvLine(2), "1\texpense\t2025-03-02\t10\t1\t1001\t100.00\tM\xc3\xbcller & S\xc3\xb6hne");
}

TEST_F(RecordSearchTest, AStepThatSaysStopEndsTheSearchWithTheRowsSoFar) {
  std::vector<int> positions;
  FoundRecords found;
  RecordSearch search(*store_);
  ASSERT_TRUE(search.Run(FindCriteria(), [&](int p) { return positions.push_back(p), true; }, &found).ok());
  // Both tables are read at once: the whole search's position only moves
  // on, each once, to its end.
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<int>()) == positions.end())
      << ::testing::PrintToString(positions);
  EXPECT_EQ(positions.back(), 100);
  EXPECT_TRUE(found.complete());
  EXPECT_EQ(found.size(), 7u);

  // One table read: stopped at the first step, the first record was found
  // and no other.
  FindCriteria incomes;
  incomes.kinds = FindKinds::kIncomes;
  positions.clear();
  ASSERT_TRUE(search.Run(incomes, [&](int p) { return positions.push_back(p), false; }, &found).ok());
  EXPECT_FALSE(found.complete());
  EXPECT_EQ(Names(found), "I1");
  EXPECT_EQ(found.totals().count(), 1u);
  EXPECT_EQ(positions.size(), 1u);
  EXPECT_EQ(search.route(EntryKind::kExpense), Route::kNotSearched);

  // Both tables, stopped at once: whatever each had found by then, in
  // order, with its totals.
  ASSERT_TRUE(search.Run(FindCriteria(), [](int) { return false; }, &found).ok());
  const std::string all = "I1 I2 I5 I6 E1 E2 E5";
  size_t from = 0;  // each found row's name is further along `all`
  for (const QString& name : QString::fromStdString(Names(found)).split(' ', Qt::SkipEmptyParts)) {
    const size_t at = (" " + all + " ").find(" " + name.toStdString() + " ", from);
    ASSERT_NE(at, std::string::npos) << Names(found);
    from = at + static_cast<size_t>(name.size()) + 1;
  }
  EXPECT_EQ(found.totals().count(), found.size());
  EXPECT_TRUE(found.size() == 7 || !found.complete());

  // Stopped when everything is read: nothing was left out.
  ASSERT_TRUE(search.Run(FindCriteria(), [](int p) { return p < 100; }, &found).ok());
  EXPECT_TRUE(found.complete());
  EXPECT_EQ(Names(found), all);
}

TEST_F(RecordSearchTest, RunsOnAWorkerThreadWithoutTheStoresInterface) {
  FindCriteria c;
  c.text = "cafe";
  RecordSearch search(*store_);
  FoundRecords found;
  Status s;
  std::thread worker([&] { s = search.Run(c, nullptr, &found); });
  worker.join();
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(Names(found), "I1 E1");
  EXPECT_TRUE(ui_.shown().empty());
}

TEST_F(RecordSearchTest, BooksThatCannotBeReadFailNamingTheFileAndFindNothing) {
  FoundRecords found;
  ASSERT_TRUE(RecordSearch(*store_).Run(FindCriteria(), nullptr, &found).ok());
  ASSERT_FALSE(found.empty());
  ASSERT_EQ(std::rename(Path("EXP5.dbf").c_str(), Path("EXP5.away").c_str()), 0);
  const Status s = RecordSearch(*store_).Run(FindCriteria(), nullptr, &found);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("EXP5"), std::string::npos) << s.message();
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(ui_.shown().empty()) << "the search asks and shows nothing";
  // Incomes alone do not need the expenses.
  FindCriteria incomes;
  incomes.kinds = FindKinds::kIncomes;
  EXPECT_TRUE(RecordSearch(*store_).Run(incomes, nullptr, &found).ok());
  EXPECT_EQ(Names(found), "I1 I2 I5 I6");
}

TEST_F(RecordSearchTest, CriteriaThatContradictThemselvesAreRefused) {
  FindCriteria dates, amounts;
  dates.from = Day(2025, 4, 1);
  dates.through = Day(2025, 3, 31);
  amounts.min_amount = Cents(1);
  amounts.max_amount = Cents(0);
  for (const FindCriteria& c : {dates, amounts}) {
    FoundRecords found;
    const Status s = RecordSearch(*store_).Run(c, nullptr, &found);
    EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
    EXPECT_TRUE(found.empty());
  }
  EXPECT_NE(CheckCriteria(amounts).message().find("0.00"), std::string::npos);
}

}  // namespace
}  // namespace kpr
