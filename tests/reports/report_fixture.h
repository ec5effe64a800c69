// A data directory for report tests, with a fixed date and the en_US locale,
// charts filled from tables of accounts, and golden-file comparison.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "reports/chart_of_accounts_report.h"
#include "reports/folder_report.h"
#include "reports/report_export.h"
#include "reports/report_layout.h"
#include "text/clock.h"
#include "text/locale_formats.h"
#include "tests/support/paths.h"
#include "tests/support/data_dir.h"

namespace kpr {

// Each test runs with the en_US locale and a clock fixed at noon on 1999-06-30. Expected texts
// such as "01/12/99", "1,234.50" and the page dates depend on both.
class ReportFixture : public testing::DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::SetFixed(QDateTime(QDate(1999, 6, 30), QTime(12, 0)));
  }
  // Both are restored here because several tests reset them part-way through to match the
  // separately started kprdata process.
  void TearDown() override {
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }

  // Each account is written by appending a blank record to the table and then storing the account
  // into it. The order matters, since the store call fills the record just appended. Accounts land
  // in the order given, and every table is closed again so the code under test opens what it
  // needs.
  void AddChart(bool income, const std::vector<AccountRecord>& accounts) {
    if (income) {
      store_->OpenIncomeAccounts();
    } else {
      store_->OpenExpenseAccounts();
    }
    RecordTable t = income ? store_->income_accounts() : store_->expense_accounts();
    for (const AccountRecord& a : accounts) {
      ASSERT_TRUE(t.AppendBlank().ok());
      ASSERT_TRUE((income ? store_->StoreIncomeAccount(a) : store_->StoreExpenseAccount(a)).ok());
    }
    store_->CloseAll();
  }

  // The chart of accounts document, built with pages of `lines_per_page`.
  std::unique_ptr<ReportDocument> Chart(bool income, int lines_per_page = 60) {
    if (income) {
      store_->OpenIncomeAccounts();
    } else {
      store_->OpenExpenseAccounts();
    }
    // The layout collects the built lines. TakeDocument hands the finished document to the caller
    // once the table is closed.
    ReportLayout layout;
    BuildChartOfAccounts(*store_, income, lines_per_page, layout);
    store_->CloseAll();
    return layout.TakeDocument();
  }

  // A folder report for the folders and range (the five tables opened and
  // closed here), with pages of `lines_per_page`; nullptr when it has no
  // data.
  std::unique_ptr<ReportDocument> BuildReport(const FolderReport& report, std::vector<int> folders,
                                              QDate from, QDate through, int lines_per_page = 60) {
    // All five tables must be open before MakeScope and BuildFolderReport read them. The result is
    // nullptr when the build reports no data, for example a range whose start is after its end.
    store_->OpenFolders();
    store_->OpenExpenses();
    store_->OpenIncomes();
    store_->OpenExpenseAccounts();
    store_->OpenIncomeAccounts();
    ReportLayout layout;
    const ReportScope scope = MakeScope(*store_, std::move(folders), from, through);
    const bool any = BuildFolderReport(*store_, report, scope, lines_per_page, layout);
    store_->CloseAll();
    if (!any) return nullptr;
    return layout.TakeDocument();
  }

  // One record of INC5 or EXP5 for the folder reports.
  struct Entry {
    // Unless a test says otherwise, an entry is not deleted, has the text "x", an empty memo and
    // check 0.
    Entry(int account, int folder, QDate date, qint64 cents, bool deleted = false,
          QString text = "x", QString memo = QString(), int check = 0)
        : account(account), folder(folder), date(date), cents(cents), deleted(deleted),
          text(std::move(text)), memo(std::move(memo)), check(check) {}
    int account;
    int folder;
    QDate date;
    qint64 cents;
    bool deleted;
    QString text;  // description or pay-to
    QString memo;
    int check;
  };

  // Each entry is dated at midnight and written by appending a blank record and storing into it. A
  // deleted entry is stored first and then deleted through the table, so it goes through the same
  // path as a live one.
  void AddEntries(bool income, const std::vector<Entry>& entries) {
    income ? store_->OpenIncomes() : store_->OpenExpenses();
    RecordTable t = income ? store_->incomes() : store_->expenses();
    for (const Entry& e : entries) {
      ASSERT_TRUE(t.AppendBlank().ok());
      const QDateTime date(e.date, QTime(0, 0));
      if (income) {
        ASSERT_TRUE(store_->StoreIncome({e.account, date, e.text, Money::FromCents(e.cents), e.folder, false, false}).ok());
      } else {
        ASSERT_TRUE(store_->StoreExpense({date, e.check, e.account, e.folder, e.text, Money::FromCents(e.cents),
                           e.memo, false}).ok());
      }
      if (e.deleted) {
        ASSERT_TRUE(t.Delete().ok());
      }
    }
    store_->CloseAll();
  }

  // The text lines of a document, trailing blanks removed.
  static std::vector<QString> Lines(const ReportDocument& doc) {
    std::vector<QString> out;
    // The text export is decoded byte for byte as Latin-1 and split on CRLF. Trimming trailing
    // blanks lets tests compare lines as plain strings, and a final empty piece remains after the
    // last CRLF.
    for (const QString& line : QString::fromLatin1(ExportBytes(doc, ExportLayout::kText)).split("\r\n")) {
      QString l = line;
      while (l.endsWith(' ')) l.chop(1);
      out.push_back(l);
    }
    return out;
  }

  // True only when some line equals the given text exactly, trailing blanks already removed.
  static bool Has(const std::vector<QString>& lines, const QString& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Compares with tests/reports/golden/<name>; KPR_UPDATE_GOLDEN=1 rewrites it.
  static void ExpectGolden(const char* name, const QByteArray& bytes) {
    // Golden files live in the source tree. With KPR_UPDATE_GOLDEN set, the bytes are written and
    // no comparison is made, so that run cannot fail on a mismatch.
    const QString path =
        QString::fromStdString(testing::SourceDir()) + "/tests/reports/golden/" + QString(name);
    QFile f(path);
    if (qEnvironmentVariableIsSet("KPR_UPDATE_GOLDEN")) {
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
      return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(f.readAll(), bytes) << name;
  }
};

}  // namespace kpr
