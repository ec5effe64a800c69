// Fixture for the statement import's forms: the bulk tests' books (two
// folders, accounts 1 to 3 in both charts), the program's date formats
// fixed as in the United States and today fixed, and statement files
// written into a directory of their own.
#pragma once

#include <QLocale>
#include <string>
#include <vector>

#include "statement/choice_lists.h"
#include "statement/statement_preview_model.h"
#include "tests/bulk/bulk_fixture.h"
#include "tests/support/temp_dir.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr::testing {

class StatementWindowFixture : public BulkFixture {
 protected:
  void SetUp() override {
    BulkFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::SetFixed(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
  }
  void TearDown() override {
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  std::string WriteStatement(const std::string& name, const std::string& bytes) {
    const std::string path = files_.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }

  ChoiceLists Lists() {
    ChoiceLists lists;
    EXPECT_TRUE(ChoiceLists::Load(*store_, &lists).ok());
    return lists;
  }

  TempDir files_;
};

// The preview's lines as "payee: status, account, folder" (ticked ones
// marked "[x]"), for expectations that read like the grid.
inline std::vector<std::string> PreviewRows(const StatementPreviewModel& model) {
  std::vector<std::string> out;
  for (int r = 0; r < model.rowCount(); ++r) {
    const PreviewLine& p = model.line(r);
    out.push_back(std::string(p.ticked ? "[x] " : "[ ] ") + p.payee.toStdString() + ": " +
                  LineStatusText(p.status()).toStdString() + ", " + std::to_string(p.account) + ", " +
                  std::to_string(p.folder));
  }
  return out;
}

}  // namespace kpr::testing
