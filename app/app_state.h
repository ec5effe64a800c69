// The state the main window shares with every operation: the default
// folder, the report range, the chart the account forms work on, the
// selection codes of the pick-and-edit loops and the report font. It lives
// for the whole run; the data store holds the settings in force and PackPending.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>

#include "classify/account_chart.h"

namespace kpr {

struct AppState {
  bool SplashMode = true;
  bool RefillFolderBox = false;
  int FolderBoxIndex = 0;
  int DefaultFolder = -1;  // -1: no default folder
  QDateTime ReportFrom;
  QDateTime ReportThrough;
  kpr::AccountKind AccountKind = kpr::AccountKind::kExpense;
  int SelIncome = 0;
  int SelExpense = 0;
  int SelFolder = 0;
  int SelAccount = 0;
  bool ArchiveMode = true;  // true: archive, false: de-archive
  QFont ReportFont;
};

}  // namespace kpr
