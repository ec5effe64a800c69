// The results of Top, Bottom, Skip, Go and Seek, in record order and in the
// order of a tag, and where each leaves the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

using Order = std::vector<uint32_t>;

// Each test starts from an empty table POS, with a 6-byte CODE field and a 4-digit NUM field, and
// one tag on CODE; the tests expect that tag to hold only records that are not deleted.
class PositioningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        MakeTable(dir_.File("POS.dbf"), {Field("CODE", 'C', 6), Field("NUM", 'N', 4)}).ok());
    t_ = OpenTable(engine_, "POS");
    ASSERT_NE(t_, nullptr);
    ASSERT_TRUE(t_->CreateIndex("POS", {LiveTag("CodeTag", "CODE")}, false).ok());
    // The tag is created as "CodeTag" and found as "codetag", so the lookup is expected to ignore
    // case.
    tag_ = t_->FindTag("codetag");
    ASSERT_NE(tag_, nullptr);
  }

  // Records 1..6: DOG ABLE CAT BEE(deleted) EEL CAT.
  void Fill() {
    // NUM gets 1..6, the record's own number; record 4 (i == 3) is deleted right after its values
    // are set, so it stays in record order but drops out of the tag.
    const char* codes[] = {"DOG", "ABLE", "CAT", "BEE", "EEL", "CAT"};
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(t_->AppendBlank().ok());
      ASSERT_TRUE(t_->SetText(0, codes[i]).ok());
      ASSERT_TRUE(t_->SetLong(1, i + 1).ok());
      if (i == 3) {
        ASSERT_TRUE(t_->Delete().ok());
      }
    }
    // Flushed so every test starts from what the files hold.
    ASSERT_TRUE(t_->Flush().ok());
  }

  TempDir dir_;
  Engine engine_{dir_.path()};
  Table* t_ = nullptr;
  Tag* tag_ = nullptr;
};

TEST_F(PositioningTest, TopAndBottomOfAnEmptyTableAreEndOfFile) {
  // Runs once in record order (a null tag) and once in tag order.
  for (Tag* order : {static_cast<Tag*>(nullptr), tag_}) {
    t_->SelectTag(order);
    EXPECT_EQ(t_->Top(), Table::kEndOfFile);
    EXPECT_TRUE(t_->Eof());
    // On an empty table the end-of-file position is record 1, that is RecCount() + 1, as it is 7
    // after Fill's six records.
    EXPECT_EQ(t_->RecNo(), 1u);
    EXPECT_EQ(t_->Bottom(), Table::kEndOfFile);
    EXPECT_TRUE(t_->Eof());
    EXPECT_EQ(t_->Skip(1), Table::kEndOfFile);
    EXPECT_EQ(t_->Skip(-1), Table::kEndOfFile);
  }
  t_->SelectTag(tag_);
  // A seek on an empty tag ends at end of file even for a short key.
  EXPECT_EQ(t_->Seek("A"), Table::kEndOfFile);
}

TEST_F(PositioningTest, RecordOrderHasEveryRecordAndTagOrderOnlyLiveOnes) {
  Fill();
  EXPECT_EQ(Walk(t_, nullptr), (Order{1, 2, 3, 4, 5, 6}));
  // Tag order sorts ABLE(2), CAT(3), CAT(6), DOG(1), EEL(5): equal keys follow record number, and
  // the deleted BEE(4) is absent.
  EXPECT_EQ(Walk(t_, tag_), (Order{2, 3, 6, 1, 5}));
  ASSERT_EQ(t_->Go(4), Table::kOnRecord);
  EXPECT_TRUE(t_->Deleted());
  // Go still reaches the deleted record, and its text comes back padded with blanks to the field's
  // six bytes.
  EXPECT_EQ(t_->Text(0), "BEE   ");
}

TEST_F(PositioningTest, SeekReportsExactNotExactAndEndOfFile) {
  Fill();
  t_->SelectTag(tag_);
  // "DOGS" lands on the next greater key, EEL(5); "CATCATCAT" becomes "CATCAT", which sorts after
  // "CAT   " and before "DOG   ", so record 1; "" matches the first key, ABLE(2).
  const struct {
    const char* key;
    int result;
    uint32_t recno;  // where the table stands afterwards (7: end of file)
  } cases[] = {
      {"CAT", Table::kOnRecord, 3},       // first of two equal keys
      {"CAT   ", Table::kOnRecord, 3},    // the whole key
      {"CA", Table::kOnRecord, 3},        // shorter than the key
      {"A", Table::kOnRecord, 2},
      {"", Table::kOnRecord, 2},
      {"BEE", Table::kNotExact, 3},       // deleted, so not in the tag: on the next key
      {"B", Table::kNotExact, 3},
      {"DOGS", Table::kNotExact, 5},
      {"CATCATCAT", Table::kNotExact, 1},  // cut to the key's six bytes
      {"EEL", Table::kOnRecord, 5},
      {"EEM", Table::kEndOfFile, 7},
      {"ZZZ", Table::kEndOfFile, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t_->Seek(c.key), c.result) << "'" << c.key << "'";
    EXPECT_EQ(t_->RecNo(), c.recno) << "'" << c.key << "'";
    // Eof is set exactly when the seek reports end of file.
    EXPECT_EQ(t_->Eof(), c.result == Table::kEndOfFile) << "'" << c.key << "'";
  }
}

TEST_F(PositioningTest, SkippingPastEitherEndReportsEndOfFile) {
  Fill();
  for (Tag* order : {static_cast<Tag*>(nullptr), tag_}) {
    t_->SelectTag(order);
    // Record order runs from 1 to 6; tag order runs from ABLE(2) to EEL(5).
    const uint32_t first = order ? 2 : 1, last = order ? 5 : 6;
    ASSERT_EQ(t_->Bottom(), Table::kOnRecord);
    EXPECT_EQ(t_->RecNo(), last);
    EXPECT_EQ(t_->Skip(1), Table::kEndOfFile);
    EXPECT_TRUE(t_->Eof());
    // Past the end the table stands on 7, one beyond the six records, in either order.
    EXPECT_EQ(t_->RecNo(), 7u);
    EXPECT_EQ(t_->Skip(1), Table::kEndOfFile);
    EXPECT_EQ(t_->Skip(-1), Table::kOnRecord);  // back from end of file: the last record
    EXPECT_EQ(t_->RecNo(), last);

    ASSERT_EQ(t_->Top(), Table::kOnRecord);
    // Stepping before the top reports end of file too, but it sets Bof rather than Eof.
    EXPECT_EQ(t_->Skip(-1), Table::kEndOfFile);
    EXPECT_TRUE(t_->Bof());
    EXPECT_FALSE(t_->Eof());
    EXPECT_EQ(t_->RecNo(), first);  // stays on the first record
    EXPECT_EQ(t_->Skip(1), Table::kOnRecord);
    EXPECT_FALSE(t_->Bof());

    ASSERT_EQ(t_->Top(), Table::kOnRecord);
    // A skip longer than the rest of the order stops at end of file instead of failing.
    EXPECT_EQ(t_->Skip(100), Table::kEndOfFile);
    EXPECT_TRUE(t_->Eof());
  }
}

TEST_F(PositioningTest, SkipTakesSeveralStepsInTheSelectedOrder) {
  Fill();
  t_->SelectTag(tag_);
  ASSERT_EQ(t_->Top(), Table::kOnRecord);
  // Tag order is 2, 3, 6, 1, 5: two steps from 2 reach 6, two steps back return to 2, and Skip(0)
  // stays put.
  EXPECT_EQ(t_->Skip(2), Table::kOnRecord);
  EXPECT_EQ(t_->RecNo(), 6u);
  EXPECT_EQ(t_->Skip(-2), Table::kOnRecord);
  EXPECT_EQ(t_->RecNo(), 2u);
  EXPECT_EQ(t_->Skip(0), Table::kOnRecord);
  EXPECT_EQ(t_->RecNo(), 2u);
}

TEST_F(PositioningTest, SkipFromARecordOutsideTheTagGoesToItsNeighbours) {
  Fill();
  t_->SelectTag(tag_);
  ASSERT_EQ(t_->Go(4), Table::kOnRecord);  // BEE, deleted: between ABLE and CAT
  // Record 4's key BEE places it after ABLE(2) and before CAT(3), so Skip(1) gives 3; Go(4) comes
  // again because the first skip moved the table.
  EXPECT_EQ(t_->Skip(1), Table::kOnRecord);
  EXPECT_EQ(t_->RecNo(), 3u);
  ASSERT_EQ(t_->Go(4), Table::kOnRecord);
  EXPECT_EQ(t_->Skip(-1), Table::kOnRecord);
  EXPECT_EQ(t_->RecNo(), 2u);
}

TEST_F(PositioningTest, GoOutsideTheTableIsEndOfFile) {
  Fill();
  // Only 1..6 are valid record numbers: 0 and 7 both give end of file.
  EXPECT_EQ(t_->Go(0), Table::kEndOfFile);
  EXPECT_EQ(t_->Go(7), Table::kEndOfFile);
  EXPECT_TRUE(t_->Eof());
  EXPECT_EQ(t_->Go(6), Table::kOnRecord);
  EXPECT_EQ(t_->Text(0), "CAT   ");
}

TEST_F(PositioningTest, SeekWithoutATagIsAnError) {
  Fill();
  t_->SelectTag(nullptr);
  // Positioned carries both the result and a status; without a tag the result is end of file and
  // the status is an error whose message names the table file.
  const Positioned p = t_->Seek("CAT");
  EXPECT_EQ(p.result(), Table::kEndOfFile);
  EXPECT_FALSE(p.ok());
  EXPECT_TRUE(t_->Eof());
  EXPECT_NE(p.status().message().find("POS.dbf"), std::string::npos) << p;
}

}  // namespace
}  // namespace kpr::testing
