// The data of the version 3 and 4 program: Inc3.dbf (income), Exp3.dbf
// (expenses), Acc.dbf (expense accounts) and Folder.dbf (folders) in one
// directory. They are another program's files: opened for reading only,
// without a lock or an index, and never written or mended.
//
// Conversion: old income becomes INC5 records of income account 1, not
// archived; old expenses become EXP5 records, not archived; old accounts
// and folders become ACC and FOLDER records; ACCI gets the single account
// 1 "Ordinary Income", taxable. Records marked deleted are left out. Dates
// are kept as stored (yyyymmdd, or blank); text is cut to the new field's
// width as the data store cuts it; amounts are read to the cent.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/status.h"

namespace kpr {

struct OldDataFiles {
  std::string incomes, expenses, accounts, folders;  // full paths
};

// Finds the four files in dir without regard to case. *missing gets the
// names of those that are not there (empty when all are).
OldDataFiles FindOldDataFiles(FileSystem* fs, const std::string& dir,
                              std::vector<std::string>* missing);

struct OldDataSummary {
  long incomes = 0, expenses = 0, accounts = 0, folders = 0;  // live records
  long deleted = 0;  // records marked deleted, left out
};

// Reads all four tables and converts every live record without writing
// anything: Corruption naming the file, record and field when a field is
// missing or of the wrong type, a date is not a date, or a number does not
// fit the new table's field.
Status CheckOldData(FileSystem* fs, const OldDataFiles& files, OldDataSummary* summary);

// The new table files the conversion writes, one per data table.
struct UpgradedTablePaths {
  std::string incomes, expenses, expense_accounts, income_accounts, folders;
};

// Writes the converted tables at those paths (each written under a
// temporary name and renamed there when complete). progress gets 0..100.
// REQUIRES: CheckOldData passed on the same files.
Status WriteUpgradedTables(FileSystem* fs, const OldDataFiles& files,
                           const UpgradedTablePaths& out, const std::function<void(int)>& progress);

}  // namespace kpr
