// OFX 1.x (SGML), OFX 2.x (XML) and QFX (OFX with Intuit's tags) bank and
// credit card statements, read through libofx.
//
// libofx decides which transactions the file holds and gives their text
// (NAME, MEMO, FITID, CHECKNUM, the account's ACCTID). Our own scan of the
// tags (ofx_transaction_scan.h), paired with libofx's transactions in file
// order, gives each one's line and the exact text of TRNAMT and DTPOSTED:
// the amount is read from its text into cents (libofx's double only when
// the pairing fails), and the date is the calendar day written, never moved
// by the time zone that follows it. When the pairing is unsure (the counts
// or the FITIDs differ) lines are 0 and libofx's values are used, the date
// being the UTC day of libofx's moment.
//
// libofx writes a copy of the file without its header to a temporary file
// (libofxtmpXXXXXX in $TMPDIR, else /tmp) and removes it when done; it is
// told to print nothing. Calls are serialised: libofx keeps global state.
#pragma once

#include <string>

#include "engine/status.h"
#include "statement/statement.h"

namespace kpr {

// Reads the statement at path (format kOfx or kQfx, kept in out->format).
// Refuses, naming the file, a file without an <OFX> tag (it is not given
// to libofx at all) and one in which libofx finds no bank or credit card
// statement. A transaction without an amount or a date is a problem with
// its line.
[[nodiscard]] Status ParseOfxStatement(const std::string& path, StatementFormat format, Statement* out);

}  // namespace kpr
