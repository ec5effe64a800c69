#include "statement/payee_fold.h"

#include <array>
#include <cstdio>
#include <cstring>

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

uint64_t FoldStoredTextHashed(std::string_view cp1252, std::string* out) {
  FoldStoredText(cp1252, out);
  return PayeeHash(*out);
}

uint64_t FoldedHash(std::string_view folded) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : folded) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

uint64_t PayeeHash(std::string_view folded) {
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ folded.size();
  size_t i = 0;
  for (; i + 8 <= folded.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, folded.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  uint64_t rest = 0;
  std::memcpy(&rest, folded.data() + i, folded.size() - i);
  h = (h ^ rest) * 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 29);
}

std::string FoldStoredText(std::string_view cp1252) {
  std::string out;
  FoldStoredText(cp1252, &out);
  return out;
}

namespace {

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

std::string RecordKey(char kind, int ymd, int64_t cents, std::string_view folded_payee) {
  const std::string text = std::string(1, kind) + std::to_string(ymd) + ' ' + std::to_string(cents) + ' ' +
                           std::string(folded_payee);
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(FoldedHash(text)));
  return hex;
}

bool SimilarPayees(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (a == b) return true;
  return a.size() >= 4 && b.substr(0, a.size()) == a;
}

}  // namespace kpr
