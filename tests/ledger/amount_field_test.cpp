// The amount field that the income and expense forms share: typing the
// decimal separator formats what was typed, and a negative amount shows red.
// One table of cases, run over both forms.
#include <QLineEdit>
#include <QtTest/QTest>

#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "tests/ledger/ledger_fixture.h"

namespace kpr::testing {
namespace {

template <typename Form>
class AmountFieldTest : public LedgerFixture {
 protected:
  void Open() {
    if constexpr (std::is_same_v<Form, IncomeForm>) {
      OpenForIncome();
    } else {
      OpenForExpense();
    }
  }
};

using Forms = ::testing::Types<IncomeForm, ExpenseForm>;
class FormNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, IncomeForm> ? "Income" : "Expense";
  }
};
TYPED_TEST_SUITE(AmountFieldTest, Forms, FormNames);

TYPED_TEST(AmountFieldTest, DecimalSeparatorFormatsAndNegativeIsRed) {
  const struct {
    const char* typed;
    const char* shown;
    bool red;
  } cases[] = {
      {"12.", "    12.00", false},  {"-45.", "   -45.00", true}, {"7.", "     7.00", false},
      {"999999.", "999999.00", false}, {"-1.", "    -1.00", true},
  };
  this->Open();
  int selection = 0, folder = -1;
  TypeParam form(*this->store_, selection, folder);
  form.FormShow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* amount = form.amount_edit();
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, c.typed);
    EXPECT_EQ(amount->displayText(), c.shown);
    QTest::keyClick(amount, Qt::Key_End);
    EXPECT_EQ(form.amount_is_red(), c.red);
  }
}

}  // namespace
}  // namespace kpr::testing
