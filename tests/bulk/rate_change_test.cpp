// The rate change: which expenses are rescaled, to the cent, all or
// nothing, and its undo.
#include "bulk/bulk_undo.h"
#include "bulk/rate_change.h"
#include "data/change_journal.h"
#include "tests/bulk/bulk_fixture.h"

namespace kpr::testing {
namespace {

// The range is the whole month, and both of its ends count as inside it.
const QDate kFrom(2025, 3, 1), kThrough(2025, 3, 31);

class RateChangeTest : public BulkFixture {
 protected:
  // Opens both tables, runs the change for the given account (1 unless told otherwise), then
  // closes everything so Read and ReadBooks see the files as written.
  Status Apply(double old_rate, double new_rate, long* changed, int account = 1) {
    store_->OpenExpenseAccounts();
    store_->OpenExpenses();
    Status s = ApplyRateChange(*store_, {account, kFrom, kThrough, old_rate, new_rate}, changed);
    store_->CloseAll();
    return s;
  }
};

// An expense's cents before the change, the two rates, and the cents expected after it.
struct Rescaling {
  const char* name;
  qint64 cents;
  double old_rate, new_rate;
  qint64 want;
};

class RateChangeRoundingTest : public RateChangeTest,
                               public ::testing::WithParamInterface<Rescaling> {};

// The new amount is cents × new ÷ old, rounded to the nearest cent with halves going away from
// zero. For example, 5 × 1 ÷ 2 = 2.5 gives 3, and 9999 × 0.6667 ÷ 0.3333 ≈ 20000.99999997 gives
// 20001.
TEST_P(RateChangeRoundingTest, RescalesToTheCentHalfAwayFromZero) {
  const Rescaling& c = GetParam();
  Add(false, {{kFrom, 1, c.cents}});
  long changed = 0;
  ASSERT_TRUE(Apply(c.old_rate, c.new_rate, &changed).ok());
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Read(false)[0].cents, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateChangeRoundingTest,
    ::testing::Values(Rescaling{"SixtyAtThirtyToThirtyFive", 6000, 0.30, 0.35, 7000},
                      Rescaling{"SignFlip", 1234, -1.0, 1.0, -1234},
                      Rescaling{"HalfCentUp", 5, 2.0, 1.0, 3},
                      Rescaling{"HalfCentNegativeAwayFromZero", -5, 2.0, 1.0, -3},
                      Rescaling{"Thirds", 10000, 3.0, 1.0, 3333},
                      Rescaling{"FourDecimalRates", 9999, 0.3333, 0.6667, 20001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RateChangeTest, ChangesTheAccountWithinTheRangeBothEndsIncluded) {
  // The day before and the day after fall outside the range. The other account is left untouched,
  // and the archived record on the last day is still rescaled, so two records change.
  Add(false, {{kFrom.addDays(-1), 1, 6000, 1, false, false, "day before"},
              {kFrom, 1, 6000, 1, false, false, "from"},
              {kFrom, 2, 6000, 1, false, false, "other account"},
              {kThrough, 1, 6000, 2, true, false, "through, archived"},
              {kThrough.addDays(1), 1, 6000, 1, false, false, "day after"}});
  long changed = 0;
  ASSERT_TRUE(Apply(0.30, 0.35, &changed).ok());
  EXPECT_EQ(changed, 2);
  std::vector<qint64> cents;
  for (const Rec& r : Read(false)) cents.push_back(r.cents);
  EXPECT_EQ(cents, (std::vector<qint64>{6000, 7000, 6000, 7000, 6000}));
  ExpectChecked();
}

TEST_F(RateChangeTest, RefusalsInTheirOrder) {
  struct Case {
    double old_rate, new_rate;
    QDate from, through;
    const char* want;
  };
  // The first and third cases also have reversed dates. The rate checks therefore come before the
  // date check, and the zero check before the equality check.
  const Case cases[] = {{0, 0.35, kThrough, kFrom, "RATES MUST BE NON-ZERO"},
                        {0.3, 0, kFrom, kThrough, "RATES MUST BE NON-ZERO"},
                        {0.3, 0.3, kThrough, kFrom, "RATES MUST NOT BE EQUAL"},
                        {0.3, 0.35, kThrough, kFrom, "Beginning date must be on or before end date."}};
  for (const Case& c : cases) {
    const auto refusal = CheckRateChange({1, c.from, c.through, c.old_rate, c.new_rate});
    ASSERT_TRUE(refusal.has_value()) << c.want;
    EXPECT_EQ(refusal->toStdString(), c.want);
  }
  // Negative rates pass, and so does a range of a single day.
  EXPECT_FALSE(CheckRateChange({1, kFrom, kFrom, -1, 1}).has_value());
}

TEST_F(RateChangeTest, AnAmountThatWouldNotFitChangesNothing) {
  // The second expense would grow past the field's 12 characters.
  Add(false, {{kFrom, 1, 100}, {kFrom.addDays(1), 1, 99999999999}});
  const Books before = ReadBooks(dir_.path());
  long changed = 0;
  Status s = Apply(1, 1000, &changed);
  EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(ReadBooks(dir_.path()), before);
  // A refused change leaves no journal behind.
  EXPECT_FALSE(ReadJournal(*store_).has_value());
}

TEST_F(RateChangeTest, NothingInRangeWritesNoJournal) {
  Add(false, {{kThrough.addDays(1), 1, 6000}});
  long changed = 0;
  ASSERT_TRUE(Apply(0.30, 0.35, &changed).ok());
  EXPECT_EQ(changed, 0);
  // With nothing in range, no bulk change is recorded, so there is nothing to undo.
  EXPECT_FALSE(LastBulkChange(*store_).has_value());
}

TEST_F(RateChangeTest, UndoGivesBackEveryAmountToTheCent) {
  std::vector<Rec> recs;
  // Accounts alternate 1 and 2, giving 20 records of account 1. Dates cycle through the 31 days of
  // the range, and amounts of 1 + 337i vary in size, so the rounding differs from record to
  // record.
  for (int i = 0; i < 40; ++i) recs.push_back({kFrom.addDays(i % 31), 1 + i % 2, 1 + i * 337});
  Add(false, recs);
  const Books before = ReadBooks(dir_.path());
  long changed = 0;
  ASSERT_TRUE(Apply(0.3, 0.3333, &changed).ok());
  EXPECT_EQ(changed, 20);
  EXPECT_NE(ReadBooks(dir_.path()), before);
  const auto last = LastBulkChange(*store_);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->name, "Rate change");
  EXPECT_EQ(last->records, 20);
  // The question counts the changed records and, because this change only rescaled, says nothing
  // of added ones.
  EXPECT_TRUE(UndoQuestion(*last).contains("20 records it changed are put back as they were before it."));
  EXPECT_FALSE(UndoQuestion(*last).contains("added"));
  long restored = 0;
  ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
  EXPECT_EQ(restored, 20);
  EXPECT_EQ(Read(false), recs);
  EXPECT_EQ(ReadBooks(dir_.path()), before);
  // Once undone, the change can no longer be undone.
  EXPECT_FALSE(LastBulkChange(*store_).has_value());
  ExpectChecked();
}

TEST_F(RateChangeTest, AHandEditEndsTheUndo) {
  Add(false, {{kFrom, 1, 6000}});
  long changed = 0;
  ASSERT_TRUE(Apply(0.30, 0.35, &changed).ok());
  ASSERT_TRUE(LastBulkChange(*store_).has_value());
  // Saving any income record by hand drops the pending undo.
  Add(true, {{kFrom}});  // any income or expense saved by hand
  EXPECT_FALSE(LastBulkChange(*store_).has_value());
}

TEST_F(RateChangeTest, UndoRefusesWhenARecordChangedBehindItsBack) {
  Add(false, {{kFrom, 1, 6000}, {kFrom, 1, 100}});
  long changed = 0;
  ASSERT_TRUE(Apply(0.30, 0.35, &changed).ok());
  {
    // Another program changes the second record: no hand edit of ours.
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, "EXP5");
    ASSERT_NE(t, nullptr);
    // Record 2 is the 100-cent expense.
    ASSERT_TRUE(t->Go(2).ok());
    ASSERT_TRUE(t->SetText(t->FieldIndex("PayTo"), "changed").ok());
    ASSERT_TRUE(engine.CloseAll().ok());
  }
  const Books changed_books = ReadBooks(dir_.path());
  long restored = 0;
  Status s = UndoLastBulkChange(*store_, &restored);
  EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
  // The refusal names the table file and the record that no longer matches.
  EXPECT_NE(s.message().find("EXP5.dbf record 2"), std::string::npos) << s.message();
  EXPECT_EQ(ReadBooks(dir_.path()), changed_books);
  ExpectChecked();
}

}  // namespace
}  // namespace kpr::testing
