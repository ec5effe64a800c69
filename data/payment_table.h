// The payment table of the billing program (pmt.dbf), read whole and
// checked before anything is imported from it. It belongs to another
// program: it is opened for reading only, without a lock, a group file or
// an index, and nothing in it is ever written (not even a record count
// that disagrees with the file).
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "engine/file.h"
#include "text/money.h"

namespace kpr {

struct Payment {
  uint32_t recno = 0;
  QDate date;
  Money amount;
  std::string invoice;  // IVNO, numeric or text, blanks trimmed (UTF-8)
};

struct PaymentTable {
  std::vector<Payment> payments;  // live and dated, in record order
  long deleted = 0;               // records marked deleted (left out)
  long undated = 0;               // live records with a blank PDATE (left out)
  long records = 0;               // records read
};

// NotFound/IOError naming the file when it cannot be opened; Corruption
// when it is no dBASE table, lacks PDATE, PAMT or IVNO, or holds a PDATE
// that is not a date (naming the record).
Status ReadPaymentTable(FileSystem* fs, const std::string& path, PaymentTable* out);

}  // namespace kpr
