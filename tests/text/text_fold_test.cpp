// Typed text and stored bytes fold alike, and the finder the search uses
// finds exactly what folding the stored bytes and looking in them finds.
#include "text/text_fold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/codepage.h"

namespace kpr {
namespace {

std::string Bytes(const char* utf8) { return Utf8ToCp1252(utf8); }

TEST(TextFoldTest, StoredBytesFoldAsTheirTypedText) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"Café  Müller, Inc.", "cafe muller inc"},
      {"  ...Leading and trailing!  ", "leading and trailing"},
      {"Škoda Œuvre – Ÿves", "skoda œuvre yves"},
      {"Straße 12 / Nº 7", "straße 12 no 7"},
      {"€ 45 ★ Łódź", "45 od"},  // no Windows-1252 byte for ★, Ł, ź: nothing on either side
      {"a-b", "a b"},
      {"  ...  ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string words = Bytes(c.words);
    EXPECT_EQ(FoldWords(QString::fromUtf8(c.text)), words);
    std::string out = "left over";
    FoldStoredWords(Bytes(c.text), &out);
    EXPECT_EQ(out, words);
  }
}

TEST(TextFoldTest, FinderFindsWhatTheFoldedBytesHold) {
  const struct {
    const char* words;  // as FoldWords gives them
    const char* stored;
    bool found;
  } cases[] = {
      {"cafe", "Café supplies", true},
      {"cafe muller", "CAFÉ-MÜLLER & Co", true},
      {"e mu", "CAFÉ-MÜLLER", true},       // across the break, within the words
      {"cafe muller", "CafeMuller", false},  // a break is needed where the words have one
      {"cafemuller", "Cafe Muller", false},
      {"muller inc", "Muller", false},     // runs off the end
      {"ller", "Müller   ", true},
      {"r", "", false},
      {"aa", "aAa", true},                 // a second start within the first try
      {"ab ab", "ab  ab ab", true},
      {"1250", "12.50", false},
      {"12 50", "12.50", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.words) + " in " + c.stored);
    const std::string stored = Bytes(c.stored);
    EXPECT_EQ(FoldedWordsFinder(Bytes(c.words)).FoundIn(stored), c.found);
    std::string folded;
    FoldStoredWords(stored, &folded);
    EXPECT_EQ(folded.find(Bytes(c.words)) != std::string::npos, c.found);
  }
  EXPECT_TRUE(FoldedWordsFinder("").FoundIn("anything"));
  EXPECT_TRUE(FoldedWordsFinder("").empty());
}

// Random bytes from a small alphabet of letters, accents, digits and
// breaks, against words made the same way: the finder and fold-then-find
// always agree.
TEST(TextFoldTest, FinderAgreesWithFoldingOnRandomText) {
  const std::string alphabet = Bytes("aAáÁbB1 .-,ßé");
  std::mt19937 rng(7);
  auto random_text = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string stored = random_text(rng() % 12);
    std::string words;
    FoldStoredWords(random_text(1 + rng() % 4), &words);
    std::string folded;
    FoldStoredWords(stored, &folded);
    const bool expected = folded.find(words) != std::string::npos;
    found += expected;
    ASSERT_EQ(FoldedWordsFinder(words).FoundIn(stored), expected) << "'" << words << "' in '" << stored << "'";
  }
  EXPECT_GT(found, 1000);  // both answers were tried often
}

TEST(TextFoldTest, FoldedOrderIgnoresCaseAndAccents) {
  const char* const sorted[] = {"", "Apple", "apple", "Éclair", "eclairs", "zebra"};  // alike: by byte
  for (size_t i = 0; i + 1 < std::size(sorted); ++i) {
    SCOPED_TRACE(std::string(sorted[i]) + " before " + sorted[i + 1]);
    EXPECT_LT(CompareFolded(Bytes(sorted[i]), Bytes(sorted[i + 1])), 0);
    EXPECT_GT(CompareFolded(Bytes(sorted[i + 1]), Bytes(sorted[i])), 0);
  }
  EXPECT_EQ(CompareFolded(Bytes("Éclair"), Bytes("Éclair")), 0);
}

}  // namespace
}  // namespace kpr
