// The Find window's status line: the count grouped as the amounts are, in
// the user's locale.
#include "find/found_text.h"

#include <gtest/gtest.h>

#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

TEST(FoundSummaryTest, CountAndAmountsAreGroupedAlike) {
  FoundTotals t;
  t.incomes = 1234000;
  t.expenses = 567;
  t.income = Money::FromCents(123456789);
  t.expense = Money::FromCents(-4550);
  const struct {
    QLocale locale;
    const char* summary;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates),
       "1,234,567 found: income 1,234,567.89, expenses -45.50, net 1,234,522.39"},
      {QLocale(QLocale::German, QLocale::Germany),
       "1.234.567 found: income 1.234.567,89, expenses -45,50, net 1.234.522,39"},
  };
  for (const auto& c : cases) {
    LocaleFormats::SetForTesting(c.locale);
    EXPECT_EQ(FoundSummary(t), c.summary);
  }
  LocaleFormats::ResetForTesting();
}

}  // namespace
}  // namespace kpr::testing
