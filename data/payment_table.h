// The payment table of the billing program (pmt.dbf), read and checked
// before anything is imported from it. It belongs to another program: it
// is opened for reading only, without a lock, a group file or an index,
// and nothing in it is ever written (not even a record count that
// disagrees with the file).
#pragma once

#include <QDate>
#include <functional>
#include <string>

#include "engine/file.h"
#include "text/money.h"

namespace kpr {

struct Payment {
  uint32_t recno = 0;
  QDate date;           // the full date PDATE holds
  std::string ymd;      // PDATE as it stands: eight digits yyyymmdd
  Money amount;         // PAMT in cents
  std::string invoice;  // IVNO, numeric or text, blanks trimmed, controls blanked (UTF-8)
};

struct PaymentCounts {
  long deleted = 0;  // records marked deleted (left out)
  long undated = 0;  // live records with a blank PDATE (left out)
  long records = 0;  // records read
};

// Reads the payment table at path in record order, in pieces, and calls
// payment for each live and dated payment; a failing status from it stops
// the reading and is returned. Refused before any payment is given:
// NotFound/IOError naming the file when it cannot be opened; Corruption
// when it is no dBASE table, its header disagrees with its length (a
// record count other than the records the file holds, a record length
// other than its fields need), it lacks PDATE, PAMT or IVNO, or PAMT is
// not a numeric field. Corruption naming the record, at that record: a
// record without a deletion mark, a PDATE that is not a date, a PAMT that
// is blank, not a number or too large. PAMT is rounded to cents, half away
// from zero, as the income's field stores it.
Status ScanPayments(FileSystem* fs, const std::string& path,
                    const std::function<Status(const Payment&)>& payment, PaymentCounts* counts);

}  // namespace kpr
