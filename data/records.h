// The records as values: one struct per table, named as the fields. The
// data store loads the current record into one and stores one into the
// current record; they outlive the open table. Amounts are exact Money
// from the table to the screen.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "text/money.h"

namespace kpr {

struct IncomeRecord {
  int IncAcc = 0;
  QDateTime IncDate;
  QString IncDesc;
  Money IncAmt;
  int FolNo = 0;
  bool IncImp = false;
  bool Archive = false;
};

struct ExpenseRecord {
  QDateTime ExpDate;
  int32_t CheckNo = 0;  // 0 = no check number
  int AccNo = 0;
  int FolNo = 0;
  QString PayTo;
  Money Amount;
  QString EMemo;
  bool Archive = false;
};

// An account of either chart (ACC: expense accounts, AcDed = deductible;
// ACCI: income accounts, AcDed = taxable).
struct AccountRecord {
  int AccNo = 0;
  QString AcDesc;
  bool AcDed = false;
};

struct FolderRecord {
  int FolNo = 0;
  QString FolName;
};

struct SettingsRecord {
  QString UName;
  int FyMonth = 1;
  int FyDay = 1;
  QString FontName;
  int FontSize = 0;
};

}  // namespace kpr
