// The income and expense forms and pick lists worked from the keyboard and
// read by assistive tools: the focus order of every form, F1 against the
// help button, label buddies, the grids' names, and amounts right-aligned
// in the lists so that their decimal points line up.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

#include "forms/pick_list_model.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/form_access.h"

namespace kpr::testing {
namespace {

// A form of the cases, made on the store with the selection code given and
// every folder listed.
using MakeForm = std::function<std::unique_ptr<QDialog>(DataStore&, int&)>;

const int kAllFolders = -1;

const MakeForm kIncomeForm = [](DataStore& s, int& sel) {
  return std::make_unique<IncomeForm>(s, sel, kAllFolders);
};
const MakeForm kExpenseForm = [](DataStore& s, int& sel) {
  return std::make_unique<ExpenseForm>(s, sel, kAllFolders);
};
const MakeForm kIncomeList = [](DataStore& s, int& sel) {
  return std::make_unique<PickIncomeForm>(s, sel, kAllFolders);
};
const MakeForm kExpenseList = [](DataStore& s, int& sel) {
  return std::make_unique<PickExpenseForm>(s, sel, kAllFolders);
};

class LedgerAccessTest : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    income_ = AddIncome(QDate(2026, 3, 9), 2, 1234.5, "sale");
    expense_ = AddExpense(QDate(2026, 3, 5), 9, 2, -12, "Hardware", 123);
    OpenForIncome();
    OpenForExpense();
  }
  uint32_t income_ = 0, expense_ = 0;
};

// Tab visits the fields top to bottom, then the buttons, and comes round.
TEST_F(LedgerAccessTest, TabFollowsTheLayoutOfEveryForm) {
  struct Case {
    const char* name;
    MakeForm make;
    uint32_t record;  // the record the form opens on, 0 for new
    std::vector<QString> stops;
  } cases[] = {
      {"NewIncome",
       kIncomeForm,
       0,
       {"MaskEdit1", "MaskEdit2", "Edit1", "ComboBox1", "ComboBox2", "BtnSave", "BtnCancel",
        "BitBtn1", "MaskEdit1"}},
      {"Income",
       kIncomeForm,
       income_,
       {"MaskEdit1", "MaskEdit2", "Edit1", "ComboBox1", "ComboBox2", "BtnSave", "BtnDelete",
        "BtnCancel", "BitBtn1", "MaskEdit1"}},
      {"NewExpense",
       kExpenseForm,
       0,
       {"MaskEdit1", "MaskEdit2", "Edit1", "MaskEdit3", "Edit2", "ComboBox1", "ComboBox2",
        "BtnSave", "BtnCancel", "BitBtn1", "MaskEdit1"}},
      {"Expense",
       kExpenseForm,
       expense_,
       {"MaskEdit1", "MaskEdit2", "Edit1", "MaskEdit3", "Edit2", "ComboBox1", "ComboBox2",
        "BtnSave", "BtnDelete", "BtnCancel", "BitBtn1", "MaskEdit1"}},
      // The grid is one stop.
      {"IncomeList", kIncomeList, 0, {"StringGrid1", "Button1", "Button2", "Button3", "StringGrid1"}},
      {"ExpenseList",
       kExpenseList,
       0,
       {"StringGrid1", "BtnSelect", "BtnNew", "BtnExit", "StringGrid1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = static_cast<int>(c.record);
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    ShowActive(form.get());
    const std::vector<QWidget*> stops = TabStops(static_cast<int>(c.stops.size()));
    EXPECT_EQ(Names(stops), c.stops);
    ExpectLayoutOrder(form.get(), {stops.begin(), stops.end() - 1});
    EXPECT_TRUE(ui_.texts().empty());
    form->hide();
  }
}

// F1 asks for what the help button asks for; the lists, without one, for
// the topic of their records.
TEST_F(LedgerAccessTest, F1AsksForTheFormsHelpTopic) {
  struct Case {
    const char* name;
    MakeForm make;
    const char* topic;
  } cases[] = {{"Income", kIncomeForm, "510"},
               {"Expense", kExpenseForm, "530"},
               {"IncomeList", kIncomeList, "510"},
               {"ExpenseList", kExpenseList, "530"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = 0;
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    ShowActive(form.get());
    EXPECT_EQ(HelpTopics(form.get(), [] { PressKey(Qt::Key_F1); }),
              std::vector<QString>{c.topic});
    if (auto* help = form->findChild<QToolButton*>("BitBtn1")) {
      EXPECT_EQ(HelpTopics(form.get(), [help] { help->click(); }), std::vector<QString>{c.topic});
    }
    EXPECT_TRUE(form->isVisible());
    form->hide();
  }
}

TEST_F(LedgerAccessTest, LabelsNameTheirFieldsAndGridsTheirLists) {
  struct Case {
    const char* name;
    MakeForm make;
    std::map<QString, QString> buddies;
  } cases[] = {
      {"Income",
       kIncomeForm,
       {{"Date:", "MaskEdit1"},
        {"Amount:", "MaskEdit2"},
        {"Description:", "Edit1"},
        {"Account:", "ComboBox1"},
        {"Folder", "ComboBox2"}}},
      {"Expense",
       kExpenseForm,
       {{"Check No:", "MaskEdit1"},
        {"Date:", "MaskEdit2"},
        {"Pay to:", "Edit1"},
        {"Amount:", "MaskEdit3"},
        {"Memo:", "Edit2"},
        {"Account:", "ComboBox1"},
        {"Folder:", "ComboBox2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = 0;
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    EXPECT_EQ(LabelBuddies(form.get()), c.buddies);
    // The choice boxes and their edit parts are named for what they choose.
    for (const auto& [box, name] : {std::pair{"ComboBox1", "Account"}, {"ComboBox2", "Folder"}}) {
      auto* b = form->findChild<QComboBox*>(box);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->accessibleName(), name);
      EXPECT_EQ(b->lineEdit()->accessibleName(), name);
    }
  }
  for (const auto& [make, caption] : {std::pair{kIncomeList, "Select Item"},
                                      std::pair{kExpenseList, "Select Expense"}}) {
    int selection = 0;
    const std::unique_ptr<QDialog> list = make(*store_, selection);
    EXPECT_EQ(list->findChild<QTableView*>("StringGrid1")->accessibleName(), caption);
  }
}

// Only the amount column, cells and heading, is right-aligned.
TEST_F(LedgerAccessTest, OnlyTheAmountColumnIsRightAligned) {
  struct Case {
    const char* name;
    MakeForm make;
    int amount_column;
  } cases[] = {{"IncomeList", kIncomeList, 2}, {"ExpenseList", kExpenseList, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int selection = 0;
    const std::unique_ptr<QDialog> form = c.make(*store_, selection);
    auto& list = static_cast<PickListForm&>(*form);
    list.FormShow();
    const PickListModel& model = *list.model();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(c.amount_column, Qt::Horizontal, Qt::DisplayRole), "Amount");
    for (int column = 0; column < model.columnCount(); ++column) {
      SCOPED_TRACE(column);
      const bool amount = column == c.amount_column;
      for (const QVariant& align : {model.data(model.index(0, column), Qt::TextAlignmentRole),
                                    model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)}) {
        EXPECT_EQ(align.isValid() && (align.toInt() & Qt::AlignRight) != 0, amount);
        if (amount) {
          EXPECT_EQ(align.toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kpr::testing
