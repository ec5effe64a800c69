// The Find window by keyboard: typing finds records across folders and
// kinds with the count and totals; Enter opens the record's own form and
// the list comes back with the record still selected and its new amount;
// criteria that do not read yet are left out and said; the rows exported;
// the Tab stops, Escape and F1.
#include "find/find_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "find/found_records_model.h"
#include "forms/date_field.h"
#include "tests/support/data_dir.h"
#include "tests/support/form_access.h"
#include "tests/support/temp_dir.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

// Tests the Find window through the keyboard, over records seeded in SetUp: two folders, two
// accounts of each kind, an income, an archived income, an expense and a deleted expense. Open
// loads the charts while the account and folder tables are open, then builds and shows the window.
// The callback it passes records each opened record in opened_ before it calls the on_open_ hook.
// The window searches in the background, so each change is followed by Settle, which waits for the
// search and its rows. Type sends keys to whatever widget has the focus. Summary and Texts read
// back the status line and the text column.
class FindWindowTest : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    AddFolders({1, 2});
    AddAccounts(true, {1, 2});
    AddAccounts(false, {10, 20});
    store_->OpenIncomes();
    for (const IncomeRecord& r : {IncomeRecord{1, At(2026, 3, 2), "Caf\u00e9 M\u00fcller catering", Money::FromCents(120000), 1, false, false},
                                  IncomeRecord{2, At(2025, 7, 9), "Printing job", Money::FromCents(4999), 2, false, true}}) {
      ASSERT_TRUE(store_->incomes().AppendBlank().ok());
      ASSERT_TRUE(store_->StoreIncome(r).ok());
    }
    store_->CloseAll();
    store_->OpenExpenses();
    for (const ExpenseRecord& r : {ExpenseRecord{At(2026, 3, 5), 1007, 10, 2, "Printer Co", Money::FromCents(4999), "toner for the cafe", false},
                                   ExpenseRecord{At(2026, 4, 1), 0, 20, 1, "Gone", Money::FromCents(500), "", false}}) {
      ASSERT_TRUE(store_->expenses().AppendBlank().ok());
      ASSERT_TRUE(store_->StoreExpense(r).ok());
    }
    // Delete acts on the current record, which is the last one stored.
    ASSERT_TRUE(store_->expenses().Delete().ok());  // "Gone" is never found
    store_->CloseAll();
  }
  void TearDown() override {
    // The window is destroyed before the locale is reset.
    window_.reset();
    LocaleFormats::ResetForTesting();
  }
  static QDateTime At(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

  FindWindow& Open() {
    FindCharts charts;
    store_->OpenIncomeAccounts();
    store_->OpenExpenseAccounts();
    store_->OpenFolders();
    EXPECT_TRUE(LoadFindCharts(*store_, &charts).ok());
    store_->CloseAll();
    window_ = std::make_unique<FindWindow>(*store_, ui_, charts, [this](EntryKind kind, uint32_t recno) {
      opened_.emplace_back(kind, recno);
      // The hook lets a test change a record while its form is open, as the form's Save would.
      if (on_open_) on_open_(kind, recno);
    });
    ShowActive(window_.get());
    // Waits for the search the window starts when it opens.
    Settle();
    return *window_;
  }
  // Waits for the search the last change started and for its rows.
  void Settle() { window_->WaitForSearch(); }
  void Type(const QString& text) {
    QApplication::processEvents();  // a field's select-all on entry comes first
    QTest::keyClicks(QApplication::focusWidget(), text);
    Settle();
  }
  QString Summary() const { return window_->summary_label()->text(); }
  std::vector<QString> Texts() const {
    std::vector<QString> out;
    for (int r = 0; r < window_->model()->rowCount(); ++r) {
      out.push_back(window_->model()->index(r, FoundRecordsModel::kText).data().toString());
    }
    return out;
  }

  std::unique_ptr<FindWindow> window_;
  std::vector<std::pair<EntryKind, uint32_t>> opened_;
  std::function<void(EntryKind, uint32_t)> on_open_;
};

TEST_F(FindWindowTest, TypingFindsAcrossFoldersKindsAndAccents) {
  FindWindow& w = Open();
  // Archived records are left out until asked for.
  EXPECT_EQ(Summary(), "2 found: income 1,200.00, expenses -49.99, net 1,150.01");
  EXPECT_EQ(QApplication::focusWidget(), w.text_edit());
  Type("CAFE");
  // Upper-case, unaccented "CAFE" finds the accented income text and the expense's memo. An
  // expense row shows its payee with the memo in parentheses.
  EXPECT_EQ(Texts(), (std::vector<QString>{"Caf\u00e9 M\u00fcller catering", "Printer Co  (toner for the cafe)"}));
  EXPECT_EQ(Summary(), "2 found: income 1,200.00, expenses -49.99, net 1,150.01");
  w.text_edit()->clear();
  Settle();
  // An exact amount, then archived records too.
  w.min_amount_edit()->setFocus();
  Type("49.99");
  // Only the minimum was typed, yet the 1,200.00 income is not found: the single amount is matched
  // exactly.
  EXPECT_EQ(Texts(), std::vector<QString>{"Printer Co  (toner for the cafe)"});
  w.archived_box()->setChecked(true);
  Settle();
  // The archived 49.99 income now matches too.
  EXPECT_EQ(Texts(), (std::vector<QString>{"Printing job", "Printer Co  (toner for the cafe)"}));
  w.archived_box()->setChecked(false);
  // A date half typed is left out, and said.
  w.min_amount_edit()->clear();
  w.from_edit()->setFocus();
  Type("03/0");
  EXPECT_NE(Summary().indexOf("left out: a date not yet whole"), -1) << Summary().toStdString();
  // The field now reads 03/01/26. Both live records fall after it, so the summary is the same as
  // at the start.
  Type("1/26");
  EXPECT_EQ(Summary(), "2 found: income 1,200.00, expenses -49.99, net 1,150.01")
      << w.from_edit()->text().toStdString();
}

TEST_F(FindWindowTest, EnterOpensTheRecordAndTheListComesBackWithIt) {
  FindWindow& w = Open();
  Type("printer");
  // The archived "Printing job" is left out, so only the expense matches.
  ASSERT_EQ(w.model()->rowCount(), 1);
  // As the form's Save would: the amount changes while the form is open.
  on_open_ = [this](EntryKind kind, uint32_t recno) {
    ASSERT_EQ(kind, EntryKind::kExpense);
    store_->OpenExpenses();
    ASSERT_TRUE(store_->expenses().Go(recno).ok());
    ExpenseRecord r = store_->LoadExpense();
    r.Amount = Money::FromCents(5999);
    ASSERT_TRUE(store_->StoreExpense(r).ok());
    store_->CloseAll();
  };
  PressKey(Qt::Key_Return);  // from the field to the rows
  EXPECT_EQ(QApplication::focusWidget(), w.results_view());
  PressKey(Qt::Key_Return);  // opens the row
  ASSERT_EQ(opened_.size(), 1u);
  // Record number 1 is the first expense stored.
  EXPECT_EQ(opened_[0], std::make_pair(EntryKind::kExpense, uint32_t{1}));
  w.WaitForSearch();
  // The list is searched again after the form, and it shows the amount of 59.99 that was changed
  // while the form was open.
  EXPECT_EQ(Summary(), "1 found: income 0.00, expenses -59.99, net -59.99");
  EXPECT_EQ(w.results_view()->currentIndex().row(), 0);
  EXPECT_EQ(QApplication::focusWidget(), w.results_view());
}

TEST_F(FindWindowTest, ExportWritesTheRowsAsTabsOrText) {
  FindWindow& w = Open();
  w.archived_box()->setChecked(true);
  Settle();
  TempDir out;
  // The file dialog answers with this path, and its suffix chooses tab-separated rows or text.
  ui_.AnswerFile(QString::fromStdString(out.File("found.tsv")));
  w.export_button()->click();
  const std::string tsv = ReadFileBytes(out.File("found.tsv"));
  // A header line and the three rows, since archived records are included.
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 4) << tsv;
  EXPECT_NE(tsv.find("\t49.99\t"), std::string::npos) << tsv;
  ui_.AnswerFile(QString::fromStdString(out.File("found.txt")));
  w.export_button()->click();
  const std::string text = ReadFileBytes(out.File("found.txt"));
  // The income total is 1,200.00 + 49.99 = 1,249.99.
  EXPECT_NE(text.find("3 found: income 1,249.99, expenses -49.99, net 1,200.00"), std::string::npos) << text;
  EXPECT_EQ(ui_.texts().back(), "3 records exported to " + QString::fromStdString(out.File("found.txt")) + ".");
}

TEST_F(FindWindowTest, TabStopsEscapeAndHelp) {
  FindWindow& w = Open();
  // Sixteen Tab presses, with each stop read by its object name.
  EXPECT_EQ(Names(TabStops(16)),
            (std::vector<QString>{"TextEdit", "MinAmountEdit", "MaxAmountEdit", "KindCBox", "FromDate",
                                  "ThroughDate", "AccountCBox", "CheckEdit", "ArchivedCheck", "FolderCBox",
                                  "SortCBox", "ResultsGrid", "BtnOpen", "BtnExport", "BtnClose", "BtnHelp"}));
  const std::map<QString, QString> buddies = LabelBuddies(&w);
  for (const auto& [label, buddy] : buddies) {
    // Every label apart from empty ones and the summary line must have a buddy.
    if (label != "" && label != w.summary_label()->text()) {
      EXPECT_NE(buddy, "") << label.toStdString();
    }
  }
  // F1 asks for help topic "505".
  EXPECT_EQ(HelpTopics(&w, [] { PressKey(Qt::Key_F1); }), std::vector<QString>{"505"});
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace kpr::testing
