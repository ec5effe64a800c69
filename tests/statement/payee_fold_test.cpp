// Payees folded from statement text and from the stored bytes must agree,
// or "as last time" and the duplicate check would miss their records.
#include <gtest/gtest.h>

#include "engine/codepage.h"
#include "statement/payee_fold.h"

namespace kpr {
namespace {

TEST(PayeeFoldTest, StatementTextAndStoredBytesFoldAlike) {
  const struct {
    const char* text;
    const char* folded;
    const char* words;
  } cases[] = {
      {"Café  Müller, Inc.", "cafemullerinc", "cafe muller inc"},
      {"CAFE MULLER INC", "cafemullerinc", "cafe muller inc"},
      {"Škoda Œuvre – Ÿves", "skodaœuvreyves", "skoda œuvre yves"},
      {"Straße 12 / Nº 7", "straße12no7", "straße 12 no 7"},
      {"€ 45 ★ Łódź", "45od", "45 od"},  // Ł, ź: no Windows-1252 byte, left out on both sides
      {"  ...  ", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(FoldText(text), Utf8ToCp1252(c.folded));
    EXPECT_EQ(FoldWords(text), Utf8ToCp1252(c.words));
    EXPECT_EQ(FoldStoredText(Utf8ToCp1252(c.text)), FoldText(text));
    std::string out;
    EXPECT_EQ(FoldStoredTextHashed(Utf8ToCp1252(c.text), &out), PayeeHash(FoldText(text)));
    EXPECT_EQ(out, FoldText(text));
  }
}

TEST(PayeeFoldTest, SimilarPayeesShareAStartOfFourOrAreEqual) {
  EXPECT_TRUE(SimilarPayees("amazon", "amazonmktplacepmts"));
  EXPECT_TRUE(SimilarPayees("bp", "bp"));
  EXPECT_FALSE(SimilarPayees("bp", "bpstation"));  // too short to stand for more
  EXPECT_FALSE(SimilarPayees("amazon", "amaz0n"));
  EXPECT_TRUE(SimilarPayees("", ""));
}

// Record keys are stored in the ids table: the same record must give the
// same key in every version.
TEST(PayeeFoldTest, RecordKeysStayAsStored) {
  EXPECT_EQ(RecordKey('E', 20260301, 1234, "amazon"), "f40184aa047e72ac");
}

}  // namespace
}  // namespace kpr
