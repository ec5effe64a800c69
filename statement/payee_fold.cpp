/*
 * Hashes folded payee text in two ways, builds a record key from a record's kind, date, amount and
 * folded payee, and judges whether two folded payees may be one. FoldStoredTextHashed folds first
 * and then applies PayeeHash. RecordKey uses only FoldedHash.
 */
#include "statement/payee_fold.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace kpr {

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
  // The size is mixed in because the tail word is zero-padded, which keeps "AB" and "AB" followed
  // by a NUL byte apart.
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ folded.size();
  size_t i = 0;
  for (; i + 8 <= folded.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, folded.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  uint64_t rest = 0;
  // Copies the 0 to 7 bytes left over into a zeroed word; for empty text nothing is copied.
  std::memcpy(&rest, folded.data() + i, folded.size() - i);
  h = (h ^ rest) * 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 29);
}

std::string RecordKey(char kind, int ymd, int64_t cents, std::string_view folded_payee) {
  // For example, kind 'I', 1250 cents and payee "ACME" give "I", then the ymd digits, then " 1250
  // ACME".
  const std::string text = std::string(1, kind) + std::to_string(ymd) + ' ' + std::to_string(cents) + ' ' +
                           std::string(folded_payee);
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(FoldedHash(text)));
  return hex;
}

bool SimilarPayees(std::string_view a, std::string_view b) {
  // Makes `a` the shorter one, so the four-character floor applies to it: "AMZ" is never a prefix
  // match for "AMZN".
  if (a.size() > b.size()) std::swap(a, b);
  if (a == b) return true;
  return a.size() >= 4 && b.substr(0, a.size()) == a;
}

}  // namespace kpr
