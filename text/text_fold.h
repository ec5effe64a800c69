// Text compared as a user reads it: without case or accents. The stored
// records are folded from their Windows-1252 bytes through one table, so a
// pass over a million of them costs little; typed text folds character by
// character through the same table, so both sides fold alike (a character
// without a Windows-1252 byte, which a table can never hold, folds to
// nothing on either side).
//
// Two forms: letters and digits only ("Café  Müller, Inc." is
// "cafemullerinc"), for payees that must be equal; and words, where every
// run of anything else is one space and none stands at either end
// ("cafe muller inc"), for text looked for within text.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <utility>

namespace kpr {

// Letters and digits only, lower case, accents dropped.
std::string FoldStoredText(std::string_view cp1252);
// The same into *out (reused: no allocation once it is large enough).
void FoldStoredText(std::string_view cp1252, std::string* out);
std::string FoldText(const QString& text);

// The words form of typed text and of stored bytes (into *out, reused).
std::string FoldWords(const QString& text);
void FoldStoredWords(std::string_view cp1252, std::string* out);

// Looks for words (FoldWords of a typed text) within stored bytes: true
// exactly when FoldStoredWords of the bytes holds them, but found without
// folding the bytes first (a search tries millions of fields).
class FoldedWordsFinder {
 public:
  explicit FoldedWordsFinder(std::string words) : words_(std::move(words)) {}
  // Whether there is nothing to look for (every text holds it).
  bool empty() const { return words_.empty(); }
  bool FoundIn(std::string_view cp1252) const;

 private:
  std::string words_;
};

// Stored bytes in the order a user expects of a sorted list: letters and
// digits compared folded, anything else as its byte; texts equal so are
// then ordered by their bytes. Negative, zero or positive as a is before,
// the same as or after b.
int CompareFolded(std::string_view a_cp1252, std::string_view b_cp1252);

}  // namespace kpr
