/*
 * Decides which tables a search covers, and rejects criteria whose date or amount range ends
 * before it starts.
 */
#include "data/find_criteria.h"

#include "data/record_table.h"

namespace kpr {

bool FindCriteria::Searches(EntryKind kind) const {
  // A check number criterion leaves incomes out, because only expenses carry one.
  if (kind == EntryKind::kIncome) return kinds != FindKinds::kExpenses && !check.has_value();
  return kinds != FindKinds::kIncomes;
}

Status CheckCriteria(const FindCriteria& c) {
  // A null date at either end skips this test, and equal ends pass, so a single day is allowed.
  if (c.from.isValid() && c.through.isValid() && c.from > c.through) {
    return Status::InvalidArgument("the dates end (" + c.through.toString(Qt::ISODate).toStdString() +
                                   ") before they start (" + c.from.toString(Qt::ISODate).toStdString() + ")");
  }
  if (c.min_amount && c.max_amount && *c.min_amount > *c.max_amount) {
    return Status::InvalidArgument("the amounts end (" + TwoDecimalText(*c.max_amount) +
                                   ") below where they start (" + TwoDecimalText(*c.min_amount) +
                                   ")");
  }
  return Status::OK();
}

}  // namespace kpr
