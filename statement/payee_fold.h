// Payees compared as a user reads them: without case, accents, spaces or
// punctuation ("Café  Müller, Inc." and "CAFE MULLER INC" are one payee),
// folded as text/text_fold.h folds them; here their hashes, the record keys
// made of them and the likeness of two payees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_fold.h"

namespace kpr {

// FoldStoredText into *out, returning PayeeHash of it.
uint64_t FoldStoredTextHashed(std::string_view cp1252, std::string* out);
// A hash of folded text (64-bit FNV-1a). Record keys are made with it and
// stored: it never changes.
uint64_t FoldedHash(std::string_view folded);
// A faster hash of folded text, eight bytes at a step, for the tables of
// payees held in memory only.
uint64_t PayeeHash(std::string_view folded);

// The key of an income ('I') or expense ('E') record as the books hold it
// (date yyyymmdd, amount without sign, payee folded), 16 hex digits.
std::string RecordKey(char kind, int ymd, int64_t cents, std::string_view folded_payee);

// Two payees that may be the same one: equal once folded, or one the start
// of the other and at least four characters long (a bank's
// "AMAZON MKTPLACE PMTS" and a typed "Amazon"). Both folded.
bool SimilarPayees(std::string_view a, std::string_view b);

}  // namespace kpr
