// The books for someone else's tools: every live income and expense record
// (archived ones included, deleted ones never) of a date range and a set of
// folders, as a CSV table for a spreadsheet or as a plain-text accounting
// journal (hledger, ledger, beancount). Reads the tables, writes nothing
// in the data directory.
#pragma once

#include <QDate>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_store.h"

namespace kpr {

enum class BooksFormat { kCsv, kHledger, kLedger, kBeancount };

// "csv", "hledger", "ledger", "beancount"; nullopt for anything else.
std::optional<BooksFormat> BooksFormatNamed(std::string_view name);
const char* BooksFormatName(BooksFormat format);
// The file name suffix each format's tool expects (".csv", ".journal",
// ".ledger", ".beancount").
const char* BooksFormatSuffix(BooksFormat format);

struct BooksExportRequest {
  BooksFormat format = BooksFormat::kCsv;
  QDate from, through;       // both included; a null date leaves that end open
  std::vector<int> folders;  // empty: every folder
  // Beancount needs a currency on every amount; the other formats write
  // bare numbers.
  std::string commodity = "USD";
};

struct BooksExportResult {
  long incomes = 0;   // income records written
  long expenses = 0;  // expense records written
  // Records without a valid date, left out of a journal (a transaction
  // needs its date) or of any export with a range. A CSV without a range
  // keeps them, with an empty date.
  long undated = 0;
};

// Writes the export through `write`, in date order (income before expenses
// on a day, then record order), showing the progress box "Exporting Books".
// A failure of `write` stops it and is returned. Accounts and folders that
// are missing from their charts are named by number.
// REQUIRES: INC5, EXP5, ACC, ACCI and FOLDER open.
[[nodiscard]] Status ExportBooks(DataStore& store, const BooksExportRequest& request,
                                 const std::function<Status(std::string_view)>& write,
                                 BooksExportResult* result);

// The same into the file at path (replaced when there is one), through the
// store's file system: written beside it under a new temporary name and
// renamed over it only when whole and synced, so a failure (a full disk)
// leaves whatever was there. Failures name the file. A name in the data
// directory that a table, index, group file, journal or backup of the
// books could have is refused, whatever its case.
[[nodiscard]] Status ExportBooksToFile(DataStore& store, const BooksExportRequest& request,
                                       const std::string& path, BooksExportResult* result);

}  // namespace kpr
