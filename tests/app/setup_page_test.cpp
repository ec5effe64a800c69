/*
 * Drives a SetupPage over the settings table: each test stores a fiscal-year start and report
 * font, reloads them as the program does at start-up, builds a page filled with a base font, then
 * works its month and day edits and font button. Results are checked three ways: the text the
 * edits show, the messages the scripted ui_ recorded, and the settings read back from the table.
 * Tests rely on the page re-reading nothing after Fill, so every stored change must go through
 * Save and Reload before MakePage.
 */
#include "app/setup_page.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "text/conversion_error.h"
#include "tests/support/data_dir.h"

namespace kpr {
namespace {

class SetupPageTest : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    // Every test starts with the fixture's settings in force, as the page would find them after
    // start-up.
    Reload();
  }

  // As at start-up: the settings read once and put in force.
  void Reload() {
    store_->OpenSettings();
    // Loading alone changes nothing the page sees; UseSettings is what puts the loaded record in
    // force for store_->Settings().
    store_->UseSettings(store_->LoadSettings());
    store_->CloseAll();
  }

  // Starts from the settings in force so fields other than the fiscal start and font keep their
  // values; the defaults store an empty font name and size 0, which Fill treats as the base font.
  void Save(int month, int day, const QString& font = "", int size = 0) {
    SettingsRecord settings = store_->Settings();
    settings.FyMonth = month;
    settings.FyDay = day;
    settings.FontName = font;
    settings.FontSize = size;
    store_->OpenSettings();
    // ASSERT_TRUE here only returns from Save, so a failed store still lets the calling test run
    // on.
    ASSERT_TRUE(store_->StoreSettings(settings).ok());
    store_->CloseAll();
  }

  // The settings as stored, read back from the table.
  SettingsRecord Stored() {
    store_->OpenSettings();
    // Reads the table rather than store_->Settings(), so a test sees what the page actually wrote,
    // not its in-memory copy.
    const SettingsRecord stored = store_->LoadSettings();
    store_->CloseAll();
    return stored;
  }

  std::unique_ptr<SetupPage> MakePage() {
    auto page = std::make_unique<SetupPage>(*store_, state_, nullptr);
    // Fill takes base_font_ as the fallback for a blank or zero stored font (see the font test,
    // where "     " and 0 give DejaVu Sans 9).
    page->Fill(base_font_);
    return page;
  }

  // Fields are found by object name; a wrong name gives a null pointer and the test crashes rather
  // than fails.
  QLineEdit* Edit(SetupPage& page, const char* name) { return page.findChild<QLineEdit*>(name); }

  // Receives ReportFont from the page, so tests can check the font put in force.
  AppState state_;
  QFont base_font_ = QFont("DejaVu Sans", 9);
};

TEST_F(SetupPageTest, ShorterMonthPullsTheDayBackAndStoresBoth) {
  Save(1, 31);
  Reload();
  auto page = MakePage();
  // Month 1 with day 31 becomes February: MonthLeft must pull the day to 28 and store month and
  // day together.
  Edit(*page, "MaskEdit3")->setText("2");
  EXPECT_TRUE(page->MonthLeft());
  EXPECT_EQ(Edit(*page, "MaskEdit4")->text(), "28");
  EXPECT_EQ(Stored().FyMonth, 2);
  EXPECT_EQ(Stored().FyDay, 28);
}

// A start damaged outside the program is shown as the reports use it, with
// a note that stays until the user sets it.
TEST_F(SetupPageTest, DamagedStoredStartIsShownClampedWithANote) {
  // Each row gives the stored month and day, what the edits must show, and whether the note
  // appears; e.g. 2/31 shows 2/28, 13/1 shows 12/1, 0/0 shows 1/1, while 7/1 and 12/31 are valid
  // and show no note.
  const struct {
    int month, day;
    const char* shown_month;
    const char* shown_day;
    bool note;
  } cases[] = {
      {7, 1, "7", "1", false},   {2, 31, "2", "28", true}, {13, 1, "12", "1", true},
      {0, 0, "1", "1", true},    {4, 31, "4", "30", true}, {12, 31, "12", "31", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.month << "/" << c.day);
    Save(c.month, c.day);
    Reload();
    auto page = MakePage();
    EXPECT_EQ(Edit(*page, "MaskEdit3")->text(), c.shown_month);
    EXPECT_EQ(Edit(*page, "MaskEdit4")->text(), c.shown_day);
    auto* note = page->findChild<QLabel*>("FiscalNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(!note->isHidden(), c.note);
    if (c.note) {
      // The note quotes the values as stored, not as shown, e.g. "(month 13, day 1)".
      EXPECT_TRUE(note->text().contains(QString("(month %1, day %2)").arg(c.month).arg(c.day)));
      EXPECT_TRUE(page->MonthLeft());  // leaving the month stores the start shown
      EXPECT_TRUE(note->isHidden());
      // After leaving the month the table holds the clamped start shown, so 13/1 is stored as
      // 12/1.
      EXPECT_EQ(Stored().FyMonth, QString(c.shown_month).toInt());
      EXPECT_EQ(Stored().FyDay, QString(c.shown_day).toInt());
    }
  }
}

TEST_F(SetupPageTest, RefusedValuesStoreNothing) {
  struct Case {
    const char* field;
    const char* text;
    QString message;
  };
  // Out-of-range months go to MonthLeft and days to DayLeft; with February stored, 29 and 0 are
  // both refused days.
  for (const Case& c : {Case{"MaskEdit3", "0", "Month must be between 1 and 12"},
                        Case{"MaskEdit3", "13", "Month must be between 1 and 12"},
                        Case{"MaskEdit4", "29", "Invalid Day for Specified Month"},
                        Case{"MaskEdit4", "0", "Invalid Day for Specified Month"}}) {
    Save(2, 10);
    Reload();
    // Cleared before each case so texts() holds only that case's message.
    ui_.Clear();
    auto page = MakePage();
    Edit(*page, c.field)->setText(c.text);
    const bool ok = std::string(c.field) == "MaskEdit3" ? page->MonthLeft() : page->DayLeft();
    EXPECT_FALSE(ok) << c.field << " " << c.text;
    // Exactly one message, and the stored start stays February 10.
    EXPECT_EQ(ui_.texts(), std::vector<QString>{c.message});
    EXPECT_EQ(Stored().FyMonth, 2);
    EXPECT_EQ(Stored().FyDay, 10);
  }
}

TEST_F(SetupPageTest, NonNumberIsAConversionErrorAndStoresNothing) {
  Save(4, 5);
  Reload();
  auto page = MakePage();
  Edit(*page, "MaskEdit3")->setText("");
  // An empty month is not refused with a message but throws ConversionError out of MonthLeft, and
  // nothing is stored.
  EXPECT_THROW(page->MonthLeft(), ConversionError);
  EXPECT_EQ(Stored().FyMonth, 4);
}

TEST_F(SetupPageTest, ReportFontFollowsTheStoredNameAndSize) {
  struct Case {
    QString name;
    int size;
    QString family;
    int points;
  };
  // A name of spaces with size 0 falls back wholly to the base font; an empty name with size 12
  // keeps the base family at 12 points; a given name and size are used as stored.
  for (const Case& c : {Case{"     ", 0, "DejaVu Sans", 9}, Case{"", 12, "DejaVu Sans", 12},
                        Case{"Courier New", 10, "Courier New", 10}}) {
    Save(1, 1, c.name, c.size);
    Reload();
    auto page = MakePage();
    EXPECT_EQ(state_.ReportFont.family(), c.family);
    EXPECT_EQ(state_.ReportFont.pointSize(), c.points);
    // FontLine shows the font in force as family@points.
    EXPECT_EQ(page->FontLine(), c.family + "@" + QString::number(c.points));
  }
}

TEST_F(SetupPageTest, FontDialogStoresItsFontEvenWhenCancelled) {
  Save(3, 1, "", 0);
  Reload();
  auto page = MakePage();
  // The hook stands in for the font dialog; returning false is a cancel, yet the page still stores
  // the font it offered, here the base font at 9.
  ui_.OnChooseFont([](QFont*) { return false; });  // cancelled
  page->FontClicked();
  // Compared trimmed, so any padding in the stored name does not matter.
  EXPECT_EQ(Stored().FontName.trimmed(), "DejaVu Sans");
  EXPECT_EQ(Stored().FontSize, 9);
  EXPECT_EQ(Stored().FyMonth, 3) << "the other settings are written as they are";
  ui_.OnChooseFont([](QFont* font) {
    *font = QFont("Courier New", 14);
    return true;
  });
  page->FontClicked();
  EXPECT_EQ(Stored().FontName.trimmed(), "Courier New");
  EXPECT_EQ(Stored().FontSize, 14);
  // After a confirmed choice the shown line follows the new font.
  EXPECT_EQ(page->FontLine(), "Courier New@14");
}

TEST_F(SetupPageTest, LeavingAFieldWithTextThatIsNoNumberShowsOneErrorBox) {
  Save(4, 5);
  Reload();
  auto page = MakePage();
  // The page is shown so focus changes are real; processEvents lets the focus-out from the month
  // run before the check.
  page->show();
  QLineEdit* month = Edit(*page, "MaskEdit3");
  month->setText("");
  month->setFocus();
  QApplication::processEvents();
  Edit(*page, "MaskEdit4")->setFocus();
  QApplication::processEvents();
  // Leaving an empty month by focus shows the conversion error as a single box, where calling
  // MonthLeft directly throws.
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"'' is not a valid integer value"});
  EXPECT_EQ(Stored().FyMonth, 4);
}

// The Help button stands at the foot of the page, as on the other pages.
TEST_F(SetupPageTest, HelpButtonIsAtTheFootOfThePage) {
  auto page = MakePage();
  // A fixed size makes the checks below definite: the button's bottom edge lies within two button
  // heights of the page's foot, and its right edge in the right half.
  page->resize(700, 500);
  page->show();
  QApplication::processEvents();
  auto* help = page->findChild<QPushButton*>("BtnHelpSetup");
  ASSERT_NE(help, nullptr);
  EXPECT_GT(help->geometry().bottom(), page->height() - 2 * help->height());
  EXPECT_GT(help->geometry().right(), page->width() / 2);
}

// Closing the page's window moves the focus out of the field, but by then
// the page is gone: no check may run, and no box be shown for its text.
TEST_F(SetupPageTest, PageDestroyedWithTheFocusInAFieldChecksNothing) {
  for (const char* name : {"MaskEdit3", "MaskEdit4"}) {
    SCOPED_TRACE(name);
    auto page = MakePage();
    page->show();
    QLineEdit* field = Edit(*page, name);
    field->setText("");
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    // Destroying the page moves focus out of the field; the following processEvents delivers
    // anything queued, and no message may result for either field.
    page.reset();
    QApplication::processEvents();
    EXPECT_TRUE(ui_.texts().empty()) << ui_.texts().front().toStdString();
  }
}

}  // namespace
}  // namespace kpr
