// The CSV mapping step: the file read again as its settings change, the
// first problem of the rows shown said below them, and a layout saved as
// a profile that the bank's next file is then read with.
#include "statement/csv_mapping_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "statement/csv_rows_model.h"
#include "statement/profile_name_dialog.h"
#include "tests/statement/statement_fixtures.h"
#include "tests/statement/statement_window_fixture.h"

namespace kpr::testing {
namespace {

class CsvMappingPageTest : public StatementWindowFixture {
 protected:
  void NextName(const QString& name) {
    ui_.OnModal([name](QDialog* d) {
      auto* ask = dynamic_cast<ProfileNameDialog*>(d);
      EXPECT_NE(ask, nullptr);
      if (ask == nullptr) return 0;
      ask->name_edit()->setText(name);
      return int(QDialog::Accepted);
    });
  }
  std::vector<BankProfileRecord> Profiles() {
    std::vector<BankProfileRecord> profiles;
    EXPECT_TRUE(StatementTables(*store_).LoadProfiles(&profiles).ok());
    return profiles;
  }
};

TEST_F(CsvMappingPageTest, EveryChangeOfHowToReadTheFileShowsItsRowsAndTheirFirstProblem) {
  const struct {
    const char* name;
    std::function<void(CsvMappingPage&)> change;
    int rows_shown;
    QString message;
  } cases[] = {
      {"as guessed", [](CsvMappingPage&) {}, 5, "4 rows of transactions."},
      {"no header row", [](CsvMappingPage& p) { p.header_box()->setChecked(false); }, 5,
       "Line 1, column 1: the date \"Date\" is not a date in the order month/day/year. 5 rows of transactions."},
      {"a line skipped", [](CsvMappingPage& p) { p.skip_box()->setValue(1); }, 4,
       "3 rows of transactions."},
      {"day first", [](CsvMappingPage& p) { p.date_order_box()->setCurrentIndex(0); }, 5,
       "Line 6, column 1: the date \"01/31/2026\" is not a date in the order day/month/year. 4 rows of "
       "transactions."},
      {"another delimiter: the file does not read", [](CsvMappingPage& p) { p.delimiter_box()->setCurrentIndex(1); },
       0, "us.csv: line 2, column 1: a quote in the middle of an unquoted field"},
      {"no date column", [](CsvMappingPage& p) { p.role_box(0)->setCurrentIndex(0); }, 5,
       "Choose the column that holds the date."},
      {"amount beside debit", [](CsvMappingPage& p) { p.role_box(5)->setCurrentIndex(1); }, 5,
       "Choose an amount column or debit and credit columns, not both."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CsvMappingPage page(*store_);
    page.Load(UsBankCsv(), "/somewhere/us.csv");
    c.change(page);
    EXPECT_EQ(page.sample_model()->rowCount(), c.rows_shown);
    EXPECT_EQ(page.message_label()->text(), c.message);
  }
}

// The role boxes name each column by its number and header; the sample's
// headings say what each column is mapped to.
TEST_F(CsvMappingPageTest, ColumnsAreNamedByNumberAndHeader) {
  CsvMappingPage page(*store_);
  page.Load(GermanBankCsv(), "/somewhere/konto.csv");
  EXPECT_EQ(page.skip_box()->value(), 4);
  EXPECT_EQ(page.encoding_box()->currentText(), "Windows-1252");
  EXPECT_EQ(page.role_box(0)->currentText(), "1: Buchungstag");
  EXPECT_EQ(page.role_box(1)->currentText(), "2: Empf\u00E4nger");
  EXPECT_EQ(page.role_box(5)->currentText(), "4: Debit");
  EXPECT_EQ(page.role_box(4)->currentText(), "(none)");
  const auto heading = [&](int column) {
    return page.sample_model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  };
  EXPECT_EQ(heading(0), "1\nDate");
  EXPECT_EQ(heading(4), "5\nCredit");
  page.role_box(2)->setCurrentIndex(2);  // Memo: column 2, beside the payee
  EXPECT_EQ(heading(1), "2\nPayee/Description, Memo");
  EXPECT_EQ(page.sample_model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 5);  // the file's line
}

TEST_F(CsvMappingPageTest, ASavedProfileReadsTheBanksNextFile) {
  CsvMappingPage page(*store_);
  page.Load(GermanBankCsv(), "/somewhere/januar.csv");
  EXPECT_EQ(page.profile_box()->currentText(), "(as the file looks)");
  page.role_box(1)->setCurrentIndex(3);  // the payee from Verwendungszweck, as the memo
  NextName("Sparkasse");
  page.SaveProfileClicked();
  ASSERT_EQ(Profiles().size(), 1u);
  EXPECT_EQ(Profiles()[0].ProfName, "Sparkasse");
  EXPECT_EQ(Profiles()[0].Columns, "date=1,payee=3,memo=3,debit=4,credit=5");
  EXPECT_EQ(page.profile_box()->currentText(), "Sparkasse");

  // The bank's next file: the profile is proposed and its layout used.
  CsvMappingPage next(*store_);
  next.Load(GermanBankCsv(), "/somewhere/februar.csv");
  EXPECT_EQ(next.profile_box()->currentText(), "Sparkasse");
  EXPECT_EQ(next.csv_layout().columns.payee, 3);
  // Another bank's file does not fit it.
  CsvMappingPage other(*store_);
  other.Load(UsBankCsv(), "/somewhere/us.csv");
  EXPECT_EQ(other.profile_box()->currentText(), "(as the file looks)");
  EXPECT_EQ(other.profile_box()->count(), 2);

  // The same name again (in other letters) replaces it only when the user
  // agrees; a mapping that is not complete is not saved at all.
  next.role_box(1)->setCurrentIndex(2);
  ui_.Clear();
  NextName("SPARKASSE");
  ui_.Answer(false);
  next.SaveProfileClicked();
  EXPECT_EQ(Profiles()[0].Columns, "date=1,payee=3,memo=3,debit=4,credit=5");
  NextName("SPARKASSE");
  ui_.Answer(true);
  next.SaveProfileClicked();
  ASSERT_EQ(Profiles().size(), 1u);
  EXPECT_EQ(Profiles()[0].Columns, "date=1,payee=2,memo=3,debit=4,credit=5");
  EXPECT_EQ(ui_.texts(), (std::vector<QString>{"A profile named \"Sparkasse\" exists. Replace it?",
                                               "A profile named \"Sparkasse\" exists. Replace it?"}));
  ui_.Clear();
  next.role_box(0)->setCurrentIndex(0);
  next.SaveProfileClicked();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Choose the column that holds the date."});
  EXPECT_FALSE(ui_.modals_left());
}

}  // namespace
}  // namespace kpr::testing
