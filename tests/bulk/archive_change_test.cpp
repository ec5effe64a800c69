// Archive and de-archive: which records get the mark, the round trip, the
// refusal of a reversed range, the progress, and the undo.
#include "bulk/archive_change.h"
#include "bulk/bulk_undo.h"
#include "tests/bulk/bulk_fixture.h"
#include "text/clock.h"

namespace kpr::testing {
namespace {

// One fiscal year running July through June, used as the default range.
const QDate kFrom(2024, 7, 1), kThrough(2025, 6, 30);

class ArchiveTest : public BulkFixture {
 protected:
  // The count goes to the caller's pointer when given, else to a local that is dropped.
  Status Mark(bool archive, QDate from = kFrom, QDate through = kThrough, long* marked = nullptr) {
    long n = 0;
    Status s = MarkArchive(*store_, archive, from, through, marked ? marked : &n);
    return s;
  }
  // Archived flag of each live record, in record order.
  std::vector<bool> Flags(bool income) {
    std::vector<bool> out;
    for (const Rec& r : Read(income)) out.push_back(r.archived);
    return out;
  }
};

TEST_F(ArchiveTest, MarksBothTablesWithinTheRangeBothEndsIncluded) {
  // A day before the range, both ends, and a day after; only the middle two of each table are
  // marked, so 2 + 2 = 4 marked.
  const std::vector<Rec> recs = {{kFrom.addDays(-1)}, {kFrom}, {kThrough}, {kThrough.addDays(1)}};
  Add(false, recs);
  Add(true, recs);
  long marked = 0;
  ASSERT_TRUE(Mark(true, kFrom, kThrough, &marked).ok());
  EXPECT_EQ(marked, 4);
  const std::vector<bool> want = {false, true, true, false};
  EXPECT_EQ(Flags(false), want);
  EXPECT_EQ(Flags(true), want);
  EXPECT_EQ(ui_.progress().front(), "show:Archiving Data");
  // The second to last progress entry is the final percentage, shown just before the bar is
  // hidden.
  EXPECT_EQ(ui_.progress()[ui_.progress().size() - 2], "100");
  EXPECT_EQ(ui_.progress().back(), "hide");
  ExpectChecked();
}

TEST_F(ArchiveTest, DeArchivingTheRangeGivesBackEveryFlagAndNothingElseChanges) {
  std::vector<Rec> recs;
  // Thirty records 20 days apart from 40 days before kFrom: i = 0 and 1 fall before the range, 2
  // through 20 inside, 21 through 29 after; all start unarchived, so archiving then de-archiving
  // must give back the stored bytes exactly.
  for (int i = 0; i < 30; ++i) recs.push_back({kFrom.addDays(i * 20 - 40), 1 + i % 3, 100 + i});
  Add(false, recs);
  Add(true, recs);
  const Books before = ReadBooks(dir_.path());
  ASSERT_TRUE(Mark(true).ok());
  EXPECT_NE(ReadBooks(dir_.path()), before);
  ASSERT_TRUE(Mark(false).ok());
  EXPECT_EQ(ReadBooks(dir_.path()), before);
}

TEST_F(ArchiveTest, ReversedRangeIsRefusedAndChangesNothing) {
  Add(false, {{kFrom}});
  const Books before = ReadBooks(dir_.path());
  Status s = Mark(true, kThrough, kFrom);
  EXPECT_EQ(s.message(), "Beginning date must be on or before end date.");
  EXPECT_EQ(ReadBooks(dir_.path()), before);
}

TEST_F(ArchiveTest, UndoPutsBackTheFlagsAsTheyWere) {
  // Two archived records and one clear one; the last lies a day after kThrough but inside the
  // range widened by five days, so both archived records are cleared.
  Add(false, {{kFrom, 1, 100, 1, true}, {kFrom, 1, 100, 1, false}, {kThrough.addDays(1), 1, 100, 1, true}});
  const Books before = ReadBooks(dir_.path());
  ASSERT_TRUE(Mark(false, kFrom, kThrough.addDays(5)).ok());
  EXPECT_EQ(Flags(false), (std::vector<bool>{false, false, false}));
  const auto last = LastBulkChange(*store_);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->name, "De-archive");
  // Only records whose flag changes count, so the record already clear is left out of the undo's
  // records.
  EXPECT_EQ(last->records, 2);  // the one already clear was not written
  long restored = 0;
  ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
  EXPECT_EQ(ReadBooks(dir_.path()), before);
  ExpectChecked();
}

TEST_F(ArchiveTest, DefaultRangeIsTheLastCompleteFiscalYear) {
  // With the clock at 2026-03-15 and a July 1 start, the current fiscal year began 2025-07-01, so
  // the last complete one is 2024-07-01 through 2025-06-30.
  Clock::SetFixed(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
  UseFiscalStart(7, 1);
  QDate from, through;
  DefaultArchiveRange(*store_, &from, &through);
  EXPECT_EQ(from, QDate(2024, 7, 1));
  EXPECT_EQ(through, QDate(2025, 6, 30));
  // Only the month changes to January; the stored day is kept, giving calendar 2025 as the last
  // complete year.
  UseFiscalStart(1, store_->Settings().FyDay);
  DefaultArchiveRange(*store_, &from, &through);
  EXPECT_EQ(from, QDate(2025, 1, 1));
  EXPECT_EQ(through, QDate(2025, 12, 31));
  // Reset so later tests do not run on the fixed clock.
  Clock::Reset();
}

}  // namespace
}  // namespace kpr::testing
