/*
 * Tests for date text: checking and normalising a typed date, moving a year into a window of 100
 * years around the clock, writing and reading eight-digit year-month-day text, and building and
 * applying capital-letter date formats. The fixture fixes Clock at kNow and selects en_US, so the
 * window and the blank-text fallback are the same on every run. TearDown restores both. The
 * ScriptedUi records each message the code under test would show, so a test can check that a
 * warning was shown, what kind it was, and its buttons and text.
 */
#include "text/date_text.h"

#include <gtest/gtest.h>

#include "data/valid_date.h"
#include "text/clock.h"
#include "text/conversion_error.h"
#include "text/locale_formats.h"
#include "tests/support/scripted_ui.h"

namespace kpr {
namespace {

// The window follows from this clock's year, 2026: from 40 years before (1986) to 59 years after
// (2085).
const QDateTime kNow(QDate(2026, 6, 15), QTime(10, 20, 30));

// The conversions drop the time of day, so the expected values are midnight.
QDateTime Midnight(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetFixed(kNow);
    LocaleFormats::SetForTesting(QLocale(QStringLiteral("en_US")));
  }
  void TearDown() override {
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  // Records shown messages in order. It is cleared before each row, so a row sees only its own
  // warnings.
  testing::ScriptedUi ui_;
};

struct ValidCase {
  const char* locale;
  const char* typed;
  bool valid;
  const char* shown;  // the text afterwards
};

// A valid date is rewritten in the locale's two-digit form: "1/5/26" becomes "01/05/26" and
// "12/31/1999" becomes "12/31/99". An invalid date is left as typed, and exactly one warning with
// an OK button is shown for it.
TEST_F(DateTextTest, ValidDateNormalisesOrWarns) {
  const ValidCase cases[] = {
      {"en_US", "12/31/26", true, "12/31/26"},
      {"en_US", "12/31/1999", true, "12/31/99"},
      {"en_US", "1/5/26", true, "01/05/26"},
      {"en_US", "02/29/24", true, "02/29/24"},
      {"en_US", "02/30/26", false, "02/30/26"},
      {"en_US", "02/30/24", false, "02/30/24"},
      {"en_US", "  /  /  ", false, "  /  /  "},
      {"en_US", "31.12.26", false, "31.12.26"},
      {"de_DE", "31.12.26", true, "31.12.26"},
      {"de_DE", "30.02.26", false, "30.02.26"},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " '" + c.typed + "'");
    LocaleFormats::SetForTesting(QLocale(QString::fromLatin1(c.locale)));
    ui_.Clear();
    QString text = QString::fromLatin1(c.typed);
    EXPECT_EQ(ValidDate(&text, ui_), c.valid);
    EXPECT_EQ(text, QString::fromLatin1(c.shown));
    if (c.valid) {
      EXPECT_TRUE(ui_.shown().empty());
    } else {
      ASSERT_EQ(ui_.shown().size(), 1u);
      EXPECT_EQ(ui_.shown()[0].kind, UiServices::Kind::kWarning);
      EXPECT_EQ(ui_.shown()[0].buttons, UiServices::Buttons::kOk);
      EXPECT_EQ(ui_.shown()[0].text, QStringLiteral("Invalid Date Entered"));
    }
  }
}

// A year outside 1986..2085 moves by 100 years: 2086 becomes 1986 and 1985 becomes 2085. The edges
// themselves stay, and the time becomes midnight.
TEST_F(DateTextTest, CenturyWindowKeepsYearsWithinMinus40AndPlus59) {
  const struct {
    QDate in;
    QDate out;
  } cases[] = {
      {QDate(2066, 3, 1), QDate(2066, 3, 1)},
      {QDate(2086, 3, 1), QDate(1986, 3, 1)},
      {QDate(1985, 12, 31), QDate(2085, 12, 31)},
      {QDate(1986, 1, 1), QDate(1986, 1, 1)},
      {QDate(2085, 12, 31), QDate(2085, 12, 31)},
      {QDate(2095, 7, 4), QDate(1995, 7, 4)},
      {QDate(1970, 7, 4), QDate(2070, 7, 4)},
      {QDate(2026, 6, 15), QDate(2026, 6, 15)},
      {QDate(2096, 2, 29), QDate(1996, 2, 29)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(CenturyWindow(QDateTime(c.in, QTime(14, 30))), QDateTime(c.out, QTime(0, 0)));
  }
}

TEST_F(DateTextTest, CenturyWindowFailsOnAMovedLeapDayThatDoesNotExist) {
  // With the clock at 2061, 2000-02-29 would move to 2100-02-29. 2100 is not a leap year, so the
  // date cannot exist and conversion throws.
  Clock::SetFixed(QDateTime(QDate(2061, 1, 1), QTime(0, 0)));  // window 2021..2120
  EXPECT_THROW(CenturyWindow(Midnight(2000, 2, 29)), ConversionError);
}

// The window is applied before writing, so 2095 is written as 1995. An invalid QDateTime becomes
// eight blanks.
TEST_F(DateTextTest, DateToYmdWindowsAndDropsTheTime) {
  EXPECT_EQ(DateToYmd(QDateTime(QDate(2026, 1, 5), QTime(14, 30))), QStringLiteral("20260105"));
  EXPECT_EQ(DateToYmd(Midnight(2095, 3, 1)), QStringLiteral("19950301"));
  EXPECT_EQ(DateToYmd(Midnight(1985, 12, 31)), QStringLiteral("20851231"));
  EXPECT_EQ(DateToYmd(QDateTime()), QStringLiteral("        "));
}

// Reading applies no window, so 1985 stays 1985. Blank or empty text gives the clock's current
// time, kNow at 10:20:30, not midnight.
TEST_F(DateTextTest, YmdToDateReadsKeyTextAtMidnight) {
  const struct {
    const char* text;
    QDateTime expected;
  } cases[] = {
      {"20260105", Midnight(2026, 1, 5)},
      {"19851231", Midnight(1985, 12, 31)},  // no window on loading
      {"20240229", Midnight(2024, 2, 29)},
      {"        ", kNow},
      {"", kNow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(YmdToDate(QString::fromLatin1(c.text)), c.expected);
  }
}

// A bad day, month or year zero is reported with the whole text. A non-digit is reported with only
// its piece: in "2026ab05" the month positions hold 'ab', and "2026" has an empty month piece.
TEST_F(DateTextTest, YmdToDateFailsWithTheConversionMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"20260230", "'20260230' is not a valid date"},
      {"20261301", "'20261301' is not a valid date"},
      {"00000101", "'00000101' is not a valid date"},
      {"2026ab05", "'ab' is not a valid integer value"},
      {"2026", "'' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      YmdToDate(QString::fromLatin1(c.text));
      ADD_FAILURE() << "no ConversionError";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
    }
  }
}

// Letters come back in capitals, single d, M and y are doubled, four-digit years stay four digits,
// and MMM is kept. With no argument, the format is built from the current locale.
TEST_F(DateTextTest, TwoDigitDateFormatDoublesSingleLetters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"M/d/yy", "MM/DD/YY"},
      {"MM/dd/yy", "MM/DD/YY"},
      {"dd/MM/yyyy", "DD/MM/YYYY"},
      {"d.M.yyyy", "DD.MM.YYYY"},
      {"yyyy-M-d", "YYYY-MM-DD"},
      {"M/d/y", "MM/DD/YY"},
      {"d MMM yyyy", "DD MMM YYYY"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TwoDigitDateFormat(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
  }
  EXPECT_EQ(TwoDigitDateFormat(), QStringLiteral("MM/DD/YY"));
  LocaleFormats::SetForTesting(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(TwoDigitDateFormat(), QStringLiteral("DD.MM.YY"));
}

TEST_F(DateTextTest, FormatDateWritesCapitalFormats) {
  const QDate date(2026, 1, 5);
  EXPECT_EQ(FormatDate(date, QStringLiteral("MM/DD/YY")), QStringLiteral("01/05/26"));
  EXPECT_EQ(FormatDate(date, QStringLiteral("DD.MM.YYYY")), QStringLiteral("05.01.2026"));
  // Lowercase single-letter formats are applied too, without zero padding.
  EXPECT_EQ(FormatDate(date, QStringLiteral("M/d/yy")), QStringLiteral("1/5/26"));
}

}  // namespace
}  // namespace kpr
