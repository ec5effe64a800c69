#include "bulk/rate_change.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "bulk/bulk_steps.h"

namespace kpr {
namespace {

__extension__ typedef __int128 Wide;

constexpr int kRateDecimals = 8;

// A rate in units of 10^-8, exact for every rate typed with at most eight
// decimals (the rate boxes allow four); false when it does not fit.
bool RateUnits(double rate, int64_t* units) {
  if (!std::isfinite(rate) || std::fabs(rate) >= 9e10) return false;
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, kRateDecimals);
  if (r.ec != std::errc()) return false;
  std::string digits;
  for (const char* p = text; p != r.ptr; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  return std::from_chars(digits.data(), digits.data() + digits.size(), *units).ec == std::errc();
}

// amount x new / old in whole cents, half away from zero; false when the
// result leaves the range of Money.
bool Rescale(Money amount, int64_t new_units, int64_t old_units, Money* out) {
  const Wide num = static_cast<Wide>(amount.cents()) * new_units;
  Wide q = num / old_units;
  const Wide rem = num % old_units;
  // |rem| * 2 >= |old|: round away from zero.
  const Wide twice = (rem < 0 ? -rem : rem) * 2;
  if (twice >= (old_units < 0 ? -static_cast<Wide>(old_units) : static_cast<Wide>(old_units))) {
    q += ((num < 0) != (old_units < 0)) ? -1 : 1;
  }
  if (q > INT64_MAX || q < -INT64_MAX) return false;
  *out = Money::FromCents(static_cast<qint64>(q));
  return true;
}

struct Rescaled {
  uint32_t recno;
  Money amount;
};

}  // namespace

Status ApplyRateChange(DataStore& store, const RateChangeRequest& request, long* changed) {
  *changed = 0;
  if (auto refusal = CheckRateChange(request)) return Status::InvalidArgument(refusal->toStdString());
  int64_t old_units = 0, new_units = 0;
  if (!RateUnits(request.old_rate, &old_units) || !RateUnits(request.new_rate, &new_units) ||
      old_units == 0 || new_units == 0) {
    return Status::InvalidArgument("RATES MUST BE NON-ZERO");
  }
  RecordTable expenses = store.expenses();
  const int amount_field = store.exp_f().Amount;
  ChangeJournal journal(store, "Rate change");
  std::vector<Rescaled> changes;
  // Every new amount is computed and checked before anything is written.
  // One pass in record order finds the same records as a walk by date
  // from From to Through, far cheaper on a large table.
  const int first = DateNumber(request.from), last = DateNumber(request.through);
  Status refused;
  const Status scanned = expenses.ScanLive([&](const ScannedRecord& rec) {
    if (!refused.ok() || rec.Long(store.exp_f().AccNo) != request.account) return;
    const int date = rec.DateNumber(store.exp_f().ExpDate);
    if (date < first || date > last) return;
    const Money amount = rec.Amount(amount_field);
    Rescaled r{rec.recno(), Money()};
    const bool rescaled = Rescale(amount, new_units, old_units, &r.amount);
    if (!rescaled || !expenses.AmountFits(amount_field, r.amount)) {
      refused = Status::InvalidArgument(
          expenses.file_name() + " record " + std::to_string(r.recno) + ": the new amount " +
          (rescaled ? r.amount.ToText("%9.2f").trimmed().toStdString() + " " : "") +
          "does not fit the Amount field; nothing was changed");
      return;
    }
    refused = journal.Remember(expenses, rec);
    changes.push_back(r);
  });
  KPR_RETURN_IF_ERROR(scanned);
  KPR_RETURN_IF_ERROR(refused);
  if (changes.empty()) return Status::OK();
  KPR_RETURN_IF_ERROR(journal.Seal());
  for (const Rescaled& r : changes) {
    Status s = GoTo(store, expenses, r.recno);
    if (s.ok()) s = expenses.SetAmount(amount_field, r.amount);
    if (s.ok()) s = expenses.Flush();
    if (!s.ok()) return Abandon(journal, store, s);
  }
  if (Status s = journal.Finish(); !s.ok()) return Abandon(journal, store, s);
  *changed = static_cast<long>(changes.size());
  return Status::OK();
}

}  // namespace kpr
