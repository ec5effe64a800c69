// The checks and defaults the bulk dialogs and kprdata share.
#include <QDate>

#include "bulk/archive_change.h"
#include "bulk/rate_change.h"
#include "reports/report_folders.h"
#include "text/clock.h"

namespace kpr {

namespace {
// Both range checks share this text, so a rate change and an archive refuse a reversed range
// alike.
const char kReversedRange[] = "Beginning date must be on or before end date.";
}  // namespace

// Checks zero rates, then equal rates, then the range; the first that fails is returned.
std::optional<QString> CheckRateChange(const RateChangeRequest& request) {
  if (request.old_rate == 0 || request.new_rate == 0) return QString("RATES MUST BE NON-ZERO");
  if (request.old_rate == request.new_rate) return QString("RATES MUST NOT BE EQUAL");
  if (request.from > request.through) return QString(kReversedRange);
  return std::nullopt;
}

std::optional<QString> CheckArchiveRange(const QDate& from, const QDate& through) {
  if (from > through) return QString(kReversedRange);
  return std::nullopt;
}

void DefaultArchiveRange(const DataStore& store, QDate* from, QDate* through) {
  int month = store.Settings().FyMonth, day = store.Settings().FyDay;
  ClampFiscalStart(&month, &day);
  // A fiscal start of 1 July gives through 30 June and from 1 July of the year before.
  const QDate start = FiscalYearStart(Clock::Today(), month, day);
  *through = start.addDays(-1);
  *from = QDate(start.year() - 1, month, day);
}

}  // namespace kpr
