#include "text/text_fold.h"

#include <algorithm>
#include <array>

#include "engine/codepage.h"

namespace kpr {
namespace {

// Each Windows-1252 byte's folded form: a lower-case letter or digit with
// its accent dropped, or 0 for anything else.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const QString decomposed =
          QString(QChar(Cp1252CodePoint(static_cast<unsigned char>(b)))).normalized(QString::NormalizationForm_KD);
      if (decomposed.isEmpty()) continue;
      const QChar base = decomposed.front().toLower();
      if (!base.isLetterOrNumber()) continue;
      if (base.unicode() < 0x80) {
        t[static_cast<size_t>(b)] = static_cast<char>(base.unicode());
      } else {
        // A letter without an ASCII base (ß, æ, ø) stays itself, in lower case.
        const std::string lower = Utf8ToCp1252(QString(base).toStdString());
        if (lower.size() == 1 && lower[0] != '?') t[static_cast<size_t>(b)] = lower[0];
      }
    }
    return t;
  }();
  return table;
}

// A character's folded form as the table gives it for its Windows-1252
// byte, straight from the character (no conversion of the whole text):
// those below U+0100 are Latin-1, where Windows-1252 agrees but for
// 0x80-0x9F (controls in Unicode, never letters); the few letters
// Windows-1252 has beyond Latin-1 are looked up one by one.
char FoldChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return FoldTable()[u];
  if (u < 0xA0) return 0;
  static const std::array<char, 256> high = [] {
    std::array<char, 256> t{};  // indexed by the Windows-1252 byte 0x80-0x9F only
    for (int b = 0x80; b < 0xA0; ++b) t[static_cast<size_t>(b)] = FoldTable()[static_cast<size_t>(b)];
    return t;
  }();
  for (int b = 0x80; b < 0xA0; ++b) {
    if (Cp1252CodePoint(static_cast<unsigned char>(b)) == u) return high[static_cast<size_t>(b)];
  }
  return 0;
}

void Fold(const QString& text, bool words, std::string* out) {
  out->clear();
  bool gap = false;
  for (const QChar c : text) {
    const char f = FoldChar(c);
    if (f == 0) {
      gap = words && !out->empty();
      continue;
    }
    if (gap) out->push_back(' ');
    gap = false;
    out->push_back(f);
  }
}

}  // namespace

void FoldStoredText(std::string_view cp1252, std::string* out) {
  const auto& table = FoldTable();
  // Every byte written, the length moved past those that fold to
  // something: no branch a payee's spaces and capitals would mispredict.
  out->resize(cp1252.size());
  char* folded = out->data();
  size_t n = 0;
  for (unsigned char c : cp1252) {
    const char f = table[c];
    folded[n] = f;
    n += f != 0;
  }
  out->resize(n);
}

std::string FoldStoredText(std::string_view cp1252) {
  std::string out;
  FoldStoredText(cp1252, &out);
  return out;
}

void FoldStoredWords(std::string_view cp1252, std::string* out) {
  const auto& table = FoldTable();
  // As FoldStoredText, without a branch: anything else is written as a
  // space, which stays only after a letter or digit; one left at the end
  // is taken off.
  out->resize(cp1252.size());
  char* folded = out->data();
  size_t n = 0;
  bool after_word = false;
  for (unsigned char c : cp1252) {
    const char f = table[c];
    folded[n] = f != 0 ? f : ' ';
    n += f != 0 || after_word;
    after_word = f != 0;
  }
  if (n > 0 && folded[n - 1] == ' ') --n;
  out->resize(n);
}

bool FoldedWordsFinder::FoundIn(std::string_view cp1252) const {
  if (words_.empty()) return true;
  const auto& table = FoldTable();
  const auto fold = [&](size_t i) { return table[static_cast<unsigned char>(cp1252[i])]; };
  // Each byte of the words takes at least one byte of the text, so a match
  // starts no later than their length from its end.
  const size_t n = cp1252.size();
  const char first = words_[0];
  for (size_t start = 0; start + words_.size() <= n; ++start) {
    if (fold(start) != first) continue;
    size_t i = start + 1, k = 1;
    for (; k < words_.size(); ++k) {
      if (words_[k] == ' ') {
        // One space of the words form: a run of bytes that fold to nothing,
        // between two that fold to something.
        if (i >= n || fold(i) != 0) break;
        while (i < n && fold(i) == 0) ++i;
      } else {
        if (i >= n || fold(i) != words_[k]) break;
        ++i;
      }
    }
    if (k == words_.size()) return true;
  }
  return false;
}

int CompareFolded(std::string_view a, std::string_view b) {
  const auto& table = FoldTable();
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    const int fx = table[x] != 0 ? static_cast<unsigned char>(table[x]) : x;
    const int fy = table[y] != 0 ? static_cast<unsigned char>(table[y]) : y;
    if (fx != fy) return fx - fy;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

std::string FoldText(const QString& text) {
  std::string out;
  Fold(text, false, &out);
  return out;
}

std::string FoldWords(const QString& text) {
  std::string out;
  Fold(text, true, &out);
  return out;
}

}  // namespace kpr
