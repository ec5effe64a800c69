// The payment import: the payments of another program's table (pmt.dbf)
// dated within a range become income records of one account and folder,
// after the income an earlier import made in that range is removed. The
// payment table is opened strictly read-only, without index or group file,
// and read and checked whole before INC5 changes; the change is journaled.
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "data/data_store.h"

namespace kpr {

struct PaymentImportRequest {
  std::string payment_file;  // path of pmt.dbf
  QDate from, through;       // both included
  int account = 0;           // income account
  int folder = 0;
};

struct PaymentImportResult {
  long removed = 0;    // income records of an earlier import marked deleted
  long imported = 0;   // income records appended
  long undated = 0;    // payments with a blank PDATE, not imported
  long deleted = 0;    // payment records marked deleted, not imported
};

// The default payment file: pmt.dbf in the data directory (any case), then
// tarn_bus/pmt.dbf and tarn/pmt.dbf in the user's home directory; "" when
// there is none.
std::string DefaultPaymentFile(const std::string& data_dir);

// Whether a directory holds a payment table; its path or "".
std::string PaymentFileIn(const std::string& dir);

// Runs the import with the progress box "Loading Payments". REQUIRES: INC5,
// FOLDER and ACCI open as the dialog's caller leaves them. A payment table
// that cannot be opened is NotFound/IOError naming it (the dialog shows
// "Unable to Open " + path); one without PDATE, PAMT or IVNO is Corruption
// (the "not a valid payment file" message). Sets PackPending when records
// were removed. Nothing in INC5 changes on any failure.
Status ImportPayments(DataStore& store, const PaymentImportRequest& request,
                      PaymentImportResult* result);

}  // namespace kpr
