// The names of the six tables of a data directory, in one place. A table
// named N lives in the file N.dbf (matched without case on disk).
#pragma once

#include <string>

namespace kpr {

inline constexpr const char kIncomeTable[] = "INC5";
inline constexpr const char kExpenseTable[] = "EXP5";
inline constexpr const char kExpenseAccountTable[] = "ACC";
inline constexpr const char kIncomeAccountTable[] = "ACCI";
inline constexpr const char kFolderTable[] = "FOLDER";
inline constexpr const char kSettingsTable[] = "KPR1";

// All six, the settings first.
inline constexpr const char* kTableNames[] = {kSettingsTable,  kExpenseAccountTable,
                                              kExpenseTable,   kFolderTable,
                                              kIncomeTable,    kIncomeAccountTable};

// The table's file name as the program creates it ("INC5.dbf").
inline std::string TableFileName(const char* table) { return std::string(table) + ".dbf"; }

}  // namespace kpr
