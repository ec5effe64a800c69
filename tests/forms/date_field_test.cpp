// The date field: typed text read in the locale's order, shown in the short
// form when it is left, refused with the warning and the focus back, and
// selected whole when the keyboard enters it.
#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "forms/date_field.h"
#include "tests/support/scripted_ui.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

class DateFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetFixed(QDateTime(QDate(2026, 6, 15), QTime(9, 0))); }
  void TearDown() override {
    LocaleFormats::ResetForTesting();
    Clock::Reset();
  }
  static void UseLocale(const char* name) {
    LocaleFormats::SetForTesting(QLocale(QString::fromLatin1(name)));
  }

  ScriptedUi ui_;
};

TEST_F(DateFieldTest, TypedTextReadsInTheLocalesOrder) {
  struct Case {
    const char* locale;
    const char* typed;
    const char* shown;  // after leaving; null: refused
    QDate date;
  };
  const Case cases[] = {
      {"en_US", "031526", "03/15/26", QDate(2026, 3, 15)},
      {"en_US", "3/4/26", "03/04/26", QDate(2026, 3, 4)},  // a separator skips ahead
      {"en_US", "123199", "12/31/99", QDate(2099, 12, 31)},
      {"en_US", "022928", "02/29/28", QDate(2028, 2, 29)},
      {"en_US", "022927", nullptr, {}},  // not a leap year
      {"en_US", "133126", nullptr, {}},
      {"en_US", "0304", nullptr, {}},  // the year's digits are required
      {"en_US", "", nullptr, {}},
      {"de_DE", "150326", "15.03.26", QDate(2026, 3, 15)},
      {"de_DE", "031526", nullptr, {}},
      {"sv_SE", "260315", "26-03-15", QDate(2026, 3, 15)},
      {"sv_SE", "2603", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " typed " + c.typed);
    UseLocale(c.locale);
    QWidget form;
    DateField field("MaskEdit1", &form);
    field.selectAll();
    QTest::keyClicks(&field, c.typed);
    const QString typed = field.text();
    ui_.Clear();
    if (c.shown == nullptr) {
      EXPECT_EQ(field.Value(), std::nullopt);
      EXPECT_FALSE(field.Leave(ui_));
      EXPECT_EQ(ui_.texts(), std::vector<QString>{"Invalid Date Entered"});
      EXPECT_EQ(field.text(), typed);
    } else {
      EXPECT_EQ(field.Value(), c.date);
      EXPECT_TRUE(field.Leave(ui_));
      EXPECT_TRUE(ui_.texts().empty());
      EXPECT_EQ(field.text(), c.shown);
      EXPECT_EQ(field.Value(), c.date);
    }
  }
}

TEST_F(DateFieldTest, ShowsADateInTheShortFormAndNoDateAsBlanks) {
  struct Case {
    const char* locale;
    const char* shown;
    const char* blank;
  };
  for (const Case& c : {Case{"en_US", "01/02/27", "__/__/__"}, Case{"de_DE", "02.01.27", "__.__.__"},
                        Case{"sv_SE", "27-01-02", "__-__-__"}}) {
    SCOPED_TRACE(c.locale);
    UseLocale(c.locale);
    QWidget form;
    DateField field("MaskEdit1", &form);
    field.ShowDate(QDate(2027, 1, 2));
    EXPECT_EQ(field.text(), c.shown);
    EXPECT_EQ(field.Value(), QDate(2027, 1, 2));
    field.ShowDate(QDate());
    EXPECT_EQ(field.displayText(), c.blank);
    EXPECT_EQ(field.Value(), std::nullopt);
  }
}

// Entered by Tab the field is selected whole, so that typing replaces it; a
// refused date brings the focus back once the move that left it is done.
TEST_F(DateFieldTest, KeyboardEntrySelectsAllAndARefusedDateTakesTheFocusBack) {
  UseLocale("en_US");
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* field = new DateField("MaskEdit1", &form);
  auto* other = new QLineEdit(&form);
  layout->addWidget(field);
  layout->addWidget(other);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

  field->ShowDate(QDate(2026, 3, 4));
  other->setFocus();
  field->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(field->selectedText(), field->displayText());
  QTest::keyClicks(field, "0704");
  EXPECT_EQ(field->text(), "07/04/");

  other->setFocus();
  field->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_FALSE(field->hasSelectedText());

  other->setFocus();
  EXPECT_FALSE(field->Leave(ui_));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), field);
}

}  // namespace
}  // namespace kpr::testing
