#include "statement/payee_fold.h"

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

}  // namespace

void FoldStoredText(std::string_view cp1252, std::string* out) {
  const auto& table = FoldTable();
  out->clear();
  for (unsigned char c : cp1252) {
    const char f = table[c];
    if (f != 0) out->push_back(f);
  }
}

std::string FoldStoredText(std::string_view cp1252) {
  std::string out;
  FoldStoredText(cp1252, &out);
  return out;
}

std::string FoldText(const QString& text) { return FoldStoredText(Utf8ToCp1252(text.toStdString())); }

std::string FoldWords(const QString& text) {
  const auto& table = FoldTable();
  std::string out;
  bool gap = false;
  for (unsigned char c : Utf8ToCp1252(text.toStdString())) {
    const char f = table[c];
    if (f == 0) {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(f);
  }
  return out;
}

bool SimilarPayees(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (a == b) return true;
  return a.size() >= 4 && b.substr(0, a.size()) == a;
}

}  // namespace kpr
