// The transactions of an OFX file as written, found by reading its tags
// ourselves. libofx gives the transactions but neither the lines they start
// on nor the exact text of their amounts and dates (an amount as a double,
// a date as a moment shifted by the file's time zone); this scan gives
// those, to be paired with libofx's transactions in file order.
#pragma once

#include <QDate>
#include <QString>
#include <string_view>
#include <vector>

namespace kpr {

struct OfxScannedTransaction {
  int line = 0;    // where its <STMTTRN> is
  QString posted;  // DTPOSTED as written
  QString amount;  // TRNAMT as written
  QString fitid;
  QString payee_name;  // NAME inside a <PAYEE> aggregate
};

// The <STMTTRN> aggregates of an OFX 1.x (SGML, leaf tags left open) or
// 2.x (XML) file, in file order. Tags may be anywhere on a line.
std::vector<OfxScannedTransaction> ScanOfxTransactions(std::string_view bytes);

// The calendar day an OFX date-time names, as written: the first eight
// digits yyyymmdd, whatever time and zone follow ("20260131000000[-5:EST]"
// is 31 January 2026). Invalid when there is no such date.
QDate OfxDate(const QString& text);

// The text with XML/SGML character references (&amp; &lt; &#233; ...)
// replaced; unknown entities are left as they stand.
QString DecodeOfxEntities(const QString& text);

}  // namespace kpr
