// Quicken Interchange Format statements, read by our own code.
//
// A QIF file is lines whose first character says what the rest is, in
// records ending with "^", under "!Type:" headers. The bank-like sections
// (!Type:Bank, CCard, Cash, Oth A, Oth L) hold transactions: D date,
// T (or U) amount, P payee, M memo, N check number; everything else (the
// category L, the cleared mark C, address A, split lines S/E/$) is passed
// over. Other sections (!Type:Invst, !Type:Cat, !Account lists,
// !Option/!Clear switches) are skipped whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"
#include "statement/statement.h"

namespace kpr {

// The statement, one line per transaction record with its first line. A
// record without a date or an amount, or whose date or amount does not
// read, is a problem naming its line. N is the check number only when it is
// a number (not "ATM", "DEP", "EFT"...). The decimal mark is detected from
// the amounts. The account is always "": QIF does not name one reliably.
// Refuses, naming the file, text with no "!" header line at all.
[[nodiscard]] Status ParseQifStatement(std::string_view bytes, const std::string& file, TextEncoding encoding,
                                       DateOrder order, Statement* out);

// The date order of the file's D lines (see DetectDateOrder); false when
// none reads them all or there are none.
bool DetectQifDateOrder(std::string_view bytes, TextEncoding encoding, DateOrder* out);

}  // namespace kpr
