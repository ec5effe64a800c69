// What the Find window and `kprdata find` look for among the income and
// expense records: every criterion given must hold (an unset one holds for
// every record). One set of criteria, checked in one place, for both.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

#include "engine/status.h"
#include "text/money.h"

namespace kpr {

// The table a record lives in.
enum class EntryKind : uint8_t { kIncome, kExpense };

// The tables searched.
enum class FindKinds : uint8_t { kBoth, kIncomes, kExpenses };

struct FindCriteria {
  // Looked for within the description (incomes), the payee or the memo
  // (expenses), without case or accents, punctuation and spacing as word
  // breaks (text/text_fold.h, the words form): "cafe muller" finds
  // "Café-Müller". Text that folds to nothing (blank, only punctuation)
  // looks for nothing: it holds for every record.
  QString text;
  // The amount as the record holds it, both ends included; the same amount
  // at both ends asks for that amount exactly.
  std::optional<Money> min_amount;
  std::optional<Money> max_amount;
  // Dates, both ends included; a null date leaves that end open. A record
  // without a date is found only when both ends are open.
  QDate from;
  QDate through;
  FindKinds kinds = FindKinds::kBoth;
  // An account number of the chart of each table searched (an income
  // account of INC5, an expense account of EXP5).
  std::optional<int> account;
  std::optional<int> folder;
  // A check number: only expenses have one.
  std::optional<int32_t> check;
  // Archived records are found too (otherwise they are passed over).
  bool archived = false;

  void SetAmount(Money exact) { min_amount = max_amount = exact; }
  bool Searches(EntryKind kind) const;
};

// InvalidArgument, saying which, when the criteria cannot hold for any
// record because they contradict themselves: dates or amounts whose range
// ends before it starts.
[[nodiscard]] Status CheckCriteria(const FindCriteria& criteria);

}  // namespace kpr
