// OFX 1.x (SGML), OFX 2.x (XML) and QFX (OFX with Intuit's tags) bank and
// credit card statements, read through libofx.
//
// libofx decides which transactions the file holds and gives their text
// (NAME, MEMO, CHECKNUM, the account's ACCTID). Our own scan of the tags
// (ofx_transaction_scan.h), paired with libofx's transactions in file order
// by count and FITID, gives each one's line, its FITID whole (libofx keeps
// 255 bytes) and the exact text of TRNAMT and DTPOSTED: the amount is read
// from its text into cents (libofx reads "1,500.00" as 1.5),
// and the date is the calendar day written, never moved by the time zone
// that follows it. When the pairing is unsure (the counts or the FITIDs
// differ) lines are 0 and libofx's values are used: its double rounded to
// the cent, the date the UTC day of its moment.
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
