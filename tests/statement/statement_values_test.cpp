/*
 * Table-driven tests of the statement value parsers. ParseStatementDate reads a date in a given
 * day/month/year order. ParseStatementAmount reads an amount to exact cents under a given decimal
 * mark. Two detectors pick a date order and a decimal mark from a column of texts. Every case runs
 * inside a SCOPED_TRACE naming its input, so a failing row can be identified, and the tables set
 * down the accepted spellings and the refused ones.
 */
#include "statement/statement_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpr {
namespace {

// Short aliases keep each case row on one line.
constexpr DateOrder kDmy = DateOrder::kDmy;
constexpr DateOrder kMdy = DateOrder::kMdy;
constexpr DateOrder kYmd = DateOrder::kYmd;
constexpr DecimalMark kPoint = DecimalMark::kPoint;
constexpr DecimalMark kComma = DecimalMark::kComma;

TEST(StatementValuesTest, DatesReadInTheirOrder) {
  // Two-digit years split between 69 and 70: "1/5/69" reads as 2069 and "1/5/70" as 1970. Refused
  // rows include impossible days (31 February, 29 February 2025), a month over 12, mixed
  // separators, a year-first text read day-first, a three-digit year or field, and trailing text
  // that is not a time.
  const struct {
    const char* text;
    DateOrder order;
    const char* date;  // "" when not a date
  } cases[] = {
      {"31/01/2026", kDmy, "2026-01-31"},
      {"31.01.2026", kDmy, "2026-01-31"},
      {" 31-01-26 ", kDmy, "2026-01-31"},
      {"31 01 2026", kDmy, "2026-01-31"},
      {"1/5/26", kMdy, "2026-01-05"},
      {"01/05/1999", kMdy, "1999-01-05"},
      {"1/5/69", kMdy, "2069-01-05"},
      {"1/5/70", kMdy, "1970-01-05"},
      {"2026-01-31", kYmd, "2026-01-31"},
      {"2026/1/5", kYmd, "2026-01-05"},
      // Eight digits are yyyymmdd whatever the order.
      {"20260131", kDmy, "2026-01-31"},
      {"20260131", kMdy, "2026-01-31"},
      // QIF: the apostrophe puts the year in this century, fields padded with blanks.
      {"1/ 5'26", kMdy, "2026-01-05"},
      {"12/31' 9", kMdy, "2009-12-31"},
      {"5/ 1'2026", kDmy, "2026-01-05"},
      {"29/02/2024", kDmy, "2024-02-29"},
      // A time of day after the date does not matter.
      {"2026-01-31 10:15", kYmd, "2026-01-31"},
      {"2026-01-31T10:15:00Z", kYmd, "2026-01-31"},
      {"01/31/2026 11:59 PM", kMdy, "2026-01-31"},
      // Not dates.
      {"31/02/2026", kDmy, ""},
      {"29/02/2025", kDmy, ""},
      {"13/01/2026", kMdy, ""},
      {"2026-13-01", kYmd, ""},
      {"2026-01-31", kDmy, ""},
      {"31/01-2026", kDmy, ""},
      {"1/5'26", kYmd, ""},
      {"31/01/202", kDmy, ""},
      {"123/1/2026", kMdy, ""},
      {"31/01/2026x", kDmy, ""},
      {"20261301", kYmd, ""},
      {"2026013", kYmd, ""},
      {"", kDmy, ""},
      {"yesterday", kDmy, ""},
  };
  for (const auto& c : cases) {
    // The order is cast to its integer so the trace shows which order a failing row used.
    SCOPED_TRACE(std::string(c.text) + " as " + std::to_string(static_cast<int>(c.order)));
    const QDate date = ParseStatementDate(QString::fromUtf8(c.text), c.order);
    // An invalid QDate becomes "", so refused texts match the rows whose expected date is empty.
    EXPECT_EQ(date.isValid() ? date.toString(Qt::ISODate).toStdString() : "", c.date);
  }
}

TEST(StatementValuesTest, AmountsReadToExactCents) {
  // Thousands may be grouped with comma, point, space, no-break space or apostrophe, including
  // groups of two before the last three. A negative can be a leading minus, the Unicode minus,
  // parentheses, a trailing minus or DR, while CR keeps the amount positive. Currency symbols and
  // three-letter codes may stand before or after the number. The last row sits just below 10^15,
  // which the next test refuses.
  const struct {
    const char* text;
    DecimalMark mark;
    qint64 cents;
  } cases[] = {
      {"12.34", kPoint, 1234},
      {"-12.34", kPoint, -1234},
      {"+5", kPoint, 500},
      {"0.5", kPoint, 50},
      {".5", kPoint, 50},
      {"-0.00", kPoint, 0},
      {"12.3400", kPoint, 1234},  // further decimals that are zeros
      {"12,34", kComma, 1234},
      {"1,234.56", kPoint, 123456},
      {"1.234,56", kComma, 123456},
      {"1 234,56", kComma, 123456},
      {"1\u00A0234,56", kComma, 123456},  // a no-break space, as French banks group
      {"1'234.56", kPoint, 123456},
      {"1,23,456.78", kPoint, 12345678},
      {"(12.34)", kPoint, -1234},
      {"12.34-", kPoint, -1234},
      {"\u221212.34", kPoint, -1234},  // the minus sign character
      {"$1,234.56", kPoint, 123456},
      {"-$12.34", kPoint, -1234},
      {"$-12.34", kPoint, -1234},
      {"US$ 7.00", kPoint, 700},
      {"(\u00A31,000)", kPoint, -100000},
      {"\u20AC 12,34", kComma, 1234},
      {"12,34 \u20AC", kComma, 1234},
      {"-12,34\u20AC", kComma, -1234},
      {"EUR 1.234,56", kComma, 123456},
      {"12.34 USD", kPoint, 1234},
      {"12.34 CR", kPoint, 1234},
      {"12.34 DR", kPoint, -1234},
      {"999999999999999.99", kPoint, 99999999999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Money m;
    // An ASSERT inside the loop ends the whole test at the first refused text instead of going on
    // to later rows.
    ASSERT_TRUE(ParseStatementAmount(QString::fromUtf8(c.text), c.mark, &m));
    EXPECT_EQ(m.cents(), c.cents);
  }
}

TEST(StatementValuesTest, AmountsThatAreNotAmountsAreRefused) {
  // Refused rows: a non-zero third decimal, a mark opposite to the one given, a last group of two
  // digits, a sign given twice or in two ways, unbalanced parentheses, an unknown currency word,
  // exponent notation, and text with no digits.
  const struct {
    const char* text;
    DecimalMark mark;
  } cases[] = {
      {"12.345", kPoint},       // a third decimal that is not zero
      {"12,345", kComma},
      {"1,234.56", kComma},     // the wrong mark
      {"1.234,56", kPoint},
      {"12.34.56", kPoint},
      {"1,23.45", kPoint},      // a group of two last
      {"12 34", kPoint},
      {"1000000000000000", kPoint},  // 10^15: too large for cents
      {"--12", kPoint},
      {"-12.34-", kPoint},
      {"(12.34", kPoint},
      {"()", kPoint},
      {"12.34 EURO", kPoint},
      {"1e3", kPoint},
      {"$", kPoint},
      {"-", kPoint},
      {"", kPoint},
      {"   ", kPoint},
      {"abc", kPoint},
      {"12.34abc", kPoint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // m starts at a non-zero value; only the false return is checked here.
    Money m = Money::FromCents(777);
    EXPECT_FALSE(ParseStatementAmount(QString::fromUtf8(c.text), c.mark, &m));
  }
}

// Turns UTF-8 literals into QStrings so the detector tables can list a column's texts inline. An
// empty list gives an empty vector.
std::vector<QString> Texts(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* t : texts) out.push_back(QString::fromUtf8(t));
  return out;
}

TEST(StatementValuesTest, DetectDateOrderFindsTheOrderThatReadsEveryDate) {
  // found says whether some order reads every non-blank text, and order is checked only when it is
  // found. Ties go as shown. Texts every order reads give month-first. Dotted dates give day-first
  // unless the second field is over 12. "13/01/05" gives day-first though year-first also reads
  // it.
  const struct {
    std::vector<QString> texts;
    bool found;
    DateOrder order;
  } cases[] = {
      {Texts({"31/01/2026", "05/02/2026"}), true, kDmy},
      {Texts({"01/31/2026", "02/05/2026"}), true, kMdy},
      {Texts({"01/05/2026", "02/06/2026"}), true, kMdy},  // every order reads them: mdy
      {Texts({"2026-01-31", "2026-02-05"}), true, kYmd},
      {Texts({"20260131"}), true, kYmd},
      {Texts({"13/01/05"}), true, kDmy},                   // also 2013-01-05 as ymd
      {Texts({"05.01.26", "", "17.01.26"}), true, kDmy},   // blanks do not count
      {Texts({"02.03.2026", "05.03.2026"}), true, kDmy},   // dots: the day first
      {Texts({"03.13.2026"}), true, kMdy},                 // unless the day is second
      {Texts({"1/ 5'26", "12/25'25"}), true, kMdy},
      {Texts({"31/01/2026", "01/31/2026"}), false, kMdy},  // no order reads both
      {Texts({"not a date"}), false, kMdy},
      {Texts({"", "  "}), false, kMdy},
      {Texts({}), false, kMdy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.empty() ? std::string("(none)") : c.texts.front().toStdString());
    // order is preset to month-first, and its value after a false return is not checked.
    DateOrder order = DateOrder::kMdy;
    EXPECT_EQ(DetectDateOrder(c.texts, &order), c.found);
    if (c.found) {
      EXPECT_EQ(order, c.order);
    }
  }
}

TEST(StatementValuesTest, DetectDecimalMarkFindsTheMarkOfTheAmounts) {
  // The mark is always returned and falls back to the point for an empty list or digits-only
  // amounts. A lone "1.234" or "1,234" reads either way and gives the point. A second text such as
  // "5,5" that only the comma reads decides for the comma. A separator repeated as in "1.234.567"
  // can only be grouping, so the other character is the mark.
  const struct {
    std::vector<QString> texts;
    DecimalMark mark;
  } cases[] = {
      {Texts({"12.34", "-5.00"}), kPoint},
      {Texts({"12,34"}), kComma},
      {Texts({"1.234,56", "7"}), kComma},
      {Texts({"1,234.56"}), kPoint},
      {Texts({"\u20AC 1.234,5"}), kComma},
      {Texts({"1.234"}), kPoint},  // either way: the point
      {Texts({"1,234"}), kPoint},
      {Texts({"1.234", "5,5"}), kComma},
      {Texts({"1.234.567"}), kComma},  // only a comma reads it
      {Texts({"1,234,567"}), kPoint},
      {Texts({"12", "100", ""}), kPoint},
      {Texts({}), kPoint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.empty() ? std::string("(none)") : c.texts.front().toStdString());
    EXPECT_EQ(DetectDecimalMark(c.texts), c.mark);
  }
}

}  // namespace
}  // namespace kpr
