// The journal's hash: the same value however the bytes are fed to it (the
// journal hashes its fields as it writes them, and checks them whole), and
// another value for any one byte changed, added or taken away.
#include <gtest/gtest.h>

#include <string>

#include "data/journal_file.h"

namespace kpr::journal {
namespace {

std::string Sample() {
  std::string s;
  for (int i = 0; i < 37; ++i) s += static_cast<char>(i * 41 + 7);
  return s;
}

TEST(JournalHashTest, SameValueHoweverTheBytesAreSplit) {
  const std::string s = Sample();
  const uint64_t whole = Hash(s);
  for (size_t a = 0; a <= s.size(); ++a) {
    for (size_t b = a; b <= s.size(); ++b) {
      JournalHash h;
      h.Add(s.data(), a);
      h.Add(s.data() + a, b - a);
      h.Add(s.data() + b, s.size() - b);
      ASSERT_EQ(h.Value(), whole) << "split at " << a << " and " << b;
    }
  }
}

TEST(JournalHashTest, AnyOneByteChangedAddedOrRemovedChangesTheValue) {
  const std::string s = Sample();
  const uint64_t whole = Hash(s);
  for (size_t i = 0; i < s.size(); ++i) {
    for (int bit : {0x01, 0x10, 0x80}) {
      std::string changed = s;
      changed[i] = static_cast<char>(changed[i] ^ bit);
      EXPECT_NE(Hash(changed), whole) << "byte " << i << " bit " << bit;
    }
  }
  EXPECT_NE(Hash(s + '\0'), whole);
  EXPECT_NE(Hash(s.substr(0, s.size() - 1)), whole);
  EXPECT_NE(Hash(std::string(8, '\0')), Hash(std::string(16, '\0')));
  EXPECT_NE(Hash(""), Hash(std::string(1, '\0')));
}

}  // namespace
}  // namespace kpr::journal
