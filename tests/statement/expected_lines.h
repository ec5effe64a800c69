// Comparing a statement's lines with a table of what they should be.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/statement.h"

namespace kpr::testing {

// One wanted statement line: its file line, its date as ISO text, its amount in cents, and text
// fields that default to empty so a table may stop after the payee.
struct ExpectedLine {
  int line;
  const char* date;  // yyyy-MM-dd
  qint64 cents;
  const char* payee;
  const char* memo = "";
  const char* check = "";
  const char* id = "";
  const char* account = "";
};

// The counts must match before any field is compared. Failures name the line's index and payee,
// and text is compared as std::string so the C-string expectations compare by content.
inline void ExpectLines(const Statement& statement, const std::vector<ExpectedLine>& expected) {
  ASSERT_EQ(statement.lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const StatementLine& got = statement.lines[i];
    const ExpectedLine& want = expected[i];
    SCOPED_TRACE("line " + std::to_string(i) + " (" + want.payee + ")");
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.date.toString(Qt::ISODate).toStdString(), want.date);
    EXPECT_EQ(got.amount.cents(), want.cents);
    EXPECT_EQ(got.payee.toStdString(), want.payee);
    EXPECT_EQ(got.memo.toStdString(), want.memo);
    EXPECT_EQ(got.check.toStdString(), want.check);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.account, want.account);
  }
}

}  // namespace kpr::testing
