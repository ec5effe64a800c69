// How each export format writes a record: a CSV row, or a balanced
// transaction of an income or expense account against the folder's assets
// account, with account names each format's tool accepts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/books_export.h"

namespace kpr {

// One record as the formats see it. Texts are UTF-8 without their padding.
struct BooksEntry {
  bool income = false;
  int date = 0;  // yyyymmdd; 0: none
  int account = 0;
  std::string_view account_name;  // "" when the chart lacks the account
  bool marked = false;            // taxable (income) or deductible (expense)
  int folder = 0;
  std::string_view folder_name;  // "" when FOLDER lacks the folder
  int check = 0;                 // 0: none
  std::string_view text;         // IncDesc or PayTo
  std::string_view memo;         // EMemo; "" for income
  int64_t cents = 0;
  bool archived = false;
  // The journals' names of the account and of the folder's assets
  // (JournalAccount, AssetsAccount), made once per account.
  std::string_view journal_account, assets_account;
};

// The header row of the CSV (with its line end).
std::string_view CsvHeader();
// The record as one line of the format (a CSV row, or a transaction and
// the empty line after it), appended to *out.
void AppendEntry(BooksFormat format, const BooksEntry& e, const BooksExportRequest& request,
                 std::string* out);

// The journal account of an income or expense account, and of a folder's
// assets: the number, then the name made valid for the format, so the same
// account always has the same name and two accounts never share one
// ("income:4 Consulting fees", beancount "Income:4-Consulting-fees").
std::string JournalAccount(BooksFormat format, bool income, int number, std::string_view name);
std::string AssetsAccount(BooksFormat format, int folder, std::string_view name);

// An amount in cents as the exports write it: "-1234.05", no separators.
void AppendCents(int64_t cents, std::string* out);
// A date number (yyyymmdd) as YYYY-MM-DD; nothing for 0 (no date).
void AppendIsoDate(int ymd, std::string* out);

}  // namespace kpr
