// The Import Bank Statement window worked by keyboard: a CSV file chosen,
// a column mapped, accounts set on a selection, a line unticked and the
// import made; a malformed file that imports nothing; files that need no
// mapping; the folder it starts with; rules changed under the preview;
// and the tab order of every step.
#include "statement/statement_import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <set>

#include "statement/csv_mapping_page.h"
#include "statement/csv_rows_model.h"
#include "statement/import_rule_dialog.h"
#include "statement/line_choice_dialog.h"
#include "statement/statement_file_page.h"
#include "statement/statement_preview_page.h"
#include "tests/statement/statement_fixtures.h"
#include "tests/statement/statement_window_fixture.h"
#include "tests/support/form_access.h"

namespace kpr::testing {
namespace {

// Four lines: one whose payee has an account from last time, one of
// money in and one out that need an account, one already in the books.
// The fourth column is not one the layout guess knows.
const char kBankCsv[] =
    "Date,Description,Amount,Extra\n"
    "03/02/2026,Office Depot,-45.10,INV-7\n"
    "03/03/2026,Client Payment ACME,\"1,200.00\",\n"
    "03/05/2026,Coffee Shop,-4.50,\n"
    "03/06/2026,Bank Fee,-2.00,\n";

class StatementImportDialogTest : public StatementWindowFixture {
 protected:
  void SetUp() override {
    StatementWindowFixture::SetUp();
    Add(false, {{QDate(2026, 2, 1), 2, 3000, 1, false, false, "Office Depot"},
                {QDate(2026, 3, 6), 1, 200, 1, false, false, "Bank Fee"}});
  }

  // Types the path into the file box and presses Enter (Next).
  void EnterFile(StatementImportDialog& dialog, const std::string& path) {
    EXPECT_EQ(QApplication::focusWidget(), dialog.file_page()->path_edit());
    QTest::keyClicks(dialog.file_page()->path_edit(), QString::fromStdString(path));
    PressKey(Qt::Key_Return);
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    QApplication::processEvents();
  }
  // The control a focused widget belongs to: a spin box's inner edit and a
  // view's viewport stand for their owner.
  static QWidget* Control(QWidget* w) {
    while (w != nullptr && (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))) {
      w = w->parentWidget();
    }
    return w;
  }
  // The controls shown that Tab can reach, in no order.
  static std::set<QWidget*> Focusable(const QWidget* form) {
    std::set<QWidget*> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr) {
        out.insert(Control(w));
      }
    }
    return out;
  }
};

TEST_F(StatementImportDialogTest, ACsvFileImportedByKeyboard) {
  const std::string path = WriteStatement("bank.csv", kBankCsv);
  StatementImportDialog dialog(*store_, /*default_folder=*/2);
  ShowActive(&dialog);
  EnterFile(dialog, path);

  // The mapping step, with the columns the file's header names.
  ASSERT_EQ(dialog.step(), StatementImportDialog::kMappingStep);
  CsvMappingPage* mapping = dialog.mapping_page();
  EXPECT_EQ(dialog.file_page()->note_label()->text(), "Recognised as CSV.");
  EXPECT_EQ(FocusName(QApplication::focusWidget()), "ComboProfile");
  EXPECT_EQ(mapping->csv_layout().columns, (CsvColumns{1, 2, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(mapping->sample_model()->rowCount(), 5);  // the header row and four
  EXPECT_EQ(mapping->message_label()->text(), "4 rows of transactions.");
  // The Extra column becomes the memo: Tab to the Memo box, then down to it.
  for (int i = 0; i < 10; ++i) PressKey(Qt::Key_Tab);
  ASSERT_EQ(FocusName(QApplication::focusWidget()), "ComboRole3");
  for (int i = 0; i < 4; ++i) PressKey(Qt::Key_Down);
  EXPECT_EQ(mapping->role_box(2)->currentText(), "4: Extra");
  EXPECT_EQ(mapping->sample_model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "4\nMemo");
  PressKey(Qt::Key_Return);

  // The preview: every line as it would be imported, in folder 2.
  ASSERT_EQ(dialog.step(), StatementImportDialog::kPreviewStep);
  StatementPreviewPage* preview = dialog.preview_page();
  EXPECT_EQ(QApplication::focusWidget(), preview->grid());
  EXPECT_EQ(PreviewRows(*preview->model()),
            (std::vector<std::string>{"[x] Office Depot: new, 2, 2", "[x] Client Payment ACME: needs account, 0, 2",
                                      "[x] Coffee Shop: needs account, 0, 2", "[ ] Bank Fee: duplicate, 1, 2"}));
  EXPECT_EQ(preview->model()->line(0).source.memo, "INV-7");
  EXPECT_EQ(preview->counts_label()->text(),
            "4 lines: 1 new, 1 duplicate, 2 need an account, 0 could not be read. "
            "3 are ticked to be imported.");
  EXPECT_FALSE(preview->problems_view()->isVisible());

  // The income and the expense line selected; Set Account... sets the
  // expense one only.
  PressKey(Qt::Key_Down);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(preview->ChosenRows(), (std::vector<int>{1, 2}));
  PressKey(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), preview->set_account_button());
  ui_.OnModal([](QDialog* d) {
    auto* ask = dynamic_cast<LineChoiceDialog*>(d);
    EXPECT_NE(ask, nullptr);
    if (ask == nullptr) return 0;
    EXPECT_EQ(ask->windowTitle(), "Set Account");
    EXPECT_FALSE(ask->kind_box()->isHidden()) << "lines of both kinds: the kind is asked";
    ask->kind_box()->setCurrentIndex(1);  // expense lines
    ask->choice_box()->setCurrentIndex(ask->choice_box()->findData(3));
    return int(QDialog::Accepted);
  });
  PressKey(Qt::Key_Space);
  EXPECT_FALSE(ui_.modals_left());
  EXPECT_EQ(PreviewRows(*preview->model())[1], "[x] Client Payment ACME: needs account, 0, 2");
  EXPECT_EQ(PreviewRows(*preview->model())[2], "[x] Coffee Shop: new, 3, 2");

  // Enter imports, refused while the ticked income line has no account.
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), preview->grid());
  PressKey(Qt::Key_Return);
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"1 ticked line needs an account: choose one for them with "
                                              "Set Account..., or untick them. Nothing was imported."});
  EXPECT_TRUE(dialog.isVisible());
  // Unticked, it is left out.
  PressKey(Qt::Key_Up);
  PressKey(Qt::Key_Space);
  EXPECT_EQ(PreviewRows(*preview->model())[1], "[ ] Client Payment ACME: needs account, 0, 2");
  ui_.Clear();
  PressKey(Qt::Key_Return);
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"0 income and 2 expense records were added; 2 lines were "
                                              "left out: 1 already in the books, 1 not ticked."});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(store_->AnyTableOpen());
  EXPECT_EQ(Read(true), std::vector<Rec>{});
  EXPECT_EQ(Read(false), (std::vector<Rec>{{QDate(2026, 2, 1), 2, 3000, 1, false, false, "Office Depot"},
                                           {QDate(2026, 3, 6), 1, 200, 1, false, false, "Bank Fee"},
                                           {QDate(2026, 3, 2), 2, 4510, 2, false, false, "Office Depot"},
                                           {QDate(2026, 3, 5), 3, 450, 2, false, false, "Coffee Shop"}}));
  ExpectChecked();
}

// A file that is not valid CSV: its error, naming line and column, under
// the rows; Next refuses; Escape leaves the books untouched.
TEST_F(StatementImportDialogTest, AMalformedCsvShowsItsErrorAndImportsNothing) {
  const Books before = ReadBooks(dir_.path());
  const std::string path =
      WriteStatement("broken.csv", "Date,Description,Amount\n03/02/2026,Fine,-1.00\n03/03/2026,\"Open,-2.00\n");
  StatementImportDialog dialog(*store_, -1);
  ShowActive(&dialog);
  EnterFile(dialog, path);
  ASSERT_EQ(dialog.step(), StatementImportDialog::kMappingStep);
  const QString error = "broken.csv: line 3, column 2: a quoted field is not closed";
  EXPECT_EQ(dialog.mapping_page()->message_label()->text(), error);
  EXPECT_EQ(dialog.mapping_page()->sample_model()->rowCount(), 0);
  PressKey(Qt::Key_Return);
  ASSERT_EQ(ui_.texts().size(), 1u);
  EXPECT_TRUE(ui_.texts()[0].endsWith(error)) << ui_.texts()[0].toStdString();
  EXPECT_EQ(dialog.step(), StatementImportDialog::kMappingStep);
  PressKey(Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(ReadBooks(dir_.path()), before);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("STMIDS.dbf"))));
}

// Only a file that is there goes on; a mapping without an amount does not.
TEST_F(StatementImportDialogTest, NextRefusesWhatCannotBeRead) {
  StatementImportDialog dialog(*store_, -1);
  dialog.FormShow();
  dialog.NextClicked();
  dialog.file_page()->path_edit()->setText(QString::fromStdString(files_.File("missing.csv")));
  dialog.NextClicked();
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_EQ(ui_.texts()[0], "Choose the statement file first.");
  EXPECT_TRUE(ui_.texts()[1].contains("missing.csv")) << ui_.texts()[1].toStdString();
  EXPECT_EQ(dialog.step(), StatementImportDialog::kFileStep);

  ui_.Clear();
  dialog.file_page()->path_edit()->setText(QString::fromStdString(WriteStatement("bank.csv", kBankCsv)));
  dialog.NextClicked();
  ASSERT_EQ(dialog.step(), StatementImportDialog::kMappingStep);
  dialog.mapping_page()->role_box(4)->setCurrentIndex(0);  // Amount: (none)
  EXPECT_EQ(dialog.mapping_page()->message_label()->text(),
            "Choose the column of the amount, or those of debit and credit.");
  dialog.NextClicked();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Choose the column of the amount, or those of debit and credit."});
  EXPECT_EQ(dialog.step(), StatementImportDialog::kMappingStep);
}

// OFX, QFX and QIF files carry their own layout: the preview follows the
// file step; a QIF file's date order is the one that reads its dates.
TEST_F(StatementImportDialogTest, FilesThatNameTheirFieldsGoStraightToThePreview) {
  const struct {
    const char* file;
    std::string bytes;
    const char* format;
    int lines;
  } cases[] = {{"bank.ofx", Ofx102(), "OFX", 4},
               {"web.qfx", Qfx(), "QFX", 2},
               {"card.qif", QifCard(), "QIF", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    StatementImportDialog dialog(*store_, -1);
    dialog.FormShow();
    dialog.file_page()->path_edit()->setText(QString::fromStdString(WriteStatement(c.file, c.bytes)));
    dialog.NextClicked();
    EXPECT_EQ(dialog.file_page()->format_box()->currentText(), c.format);
    EXPECT_EQ(dialog.file_page()->date_order_box()->isHidden(), QString(c.format) != "QIF");
    ASSERT_EQ(dialog.step(), StatementImportDialog::kPreviewStep);
    EXPECT_EQ(dialog.step_label()->text(), "Step 2 of 2: Check the lines, then import them");
    EXPECT_EQ(dialog.preview_page()->model()->rowCount(), c.lines);
    dialog.BackClicked();
    EXPECT_EQ(dialog.step(), StatementImportDialog::kFileStep);
  }
  EXPECT_EQ(ui_.texts(), std::vector<QString>{});
  // The card's dates are day first.
  StatementImportDialog dialog(*store_, -1);
  dialog.FormShow();
  dialog.file_page()->path_edit()->setText(QString::fromStdString(files_.File("card.qif")));
  ASSERT_TRUE(dialog.file_page()->ReadFile());
  EXPECT_EQ(dialog.file_page()->qif_date_order(), DateOrder::kDmy);
}

// The lines start in the Default Folder, or in the first folder when there
// is none (or it is gone).
TEST_F(StatementImportDialogTest, TheFolderStartsAsTheDefaultFolder) {
  for (auto [default_folder, shown] : {std::pair{2, 2}, std::pair{-1, 1}, std::pair{9, 1}}) {
    StatementImportDialog dialog(*store_, default_folder);
    dialog.FormShow();
    EXPECT_EQ(dialog.file_page()->folder(), shown) << default_folder;
  }
}

// A rule remembered from a line: the preview is made again, the rule's
// line takes its account, and what the user set by hand stays.
TEST_F(StatementImportDialogTest, ARememberedRuleRebuildsThePreviewKeepingWhatWasSetByHand) {
  StatementImportDialog dialog(*store_, 1);
  dialog.FormShow();
  dialog.file_page()->path_edit()->setText(QString::fromStdString(WriteStatement("bank.csv", kBankCsv)));
  dialog.NextClicked();
  dialog.NextClicked();
  ASSERT_EQ(dialog.step(), StatementImportDialog::kPreviewStep);
  StatementPreviewPage* preview = dialog.preview_page();
  StatementPreviewModel* model = preview->model();
  model->SetFolder({0}, 2);
  model->SetTicked(3, true);
  preview->grid()->setCurrentIndex(model->index(2, 0));
  ImportRuleRecord shown;
  ui_.OnModal([&](QDialog* d) {
    auto* editor = dynamic_cast<ImportRuleDialog*>(d);
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return 0;
    // Filled in from the line: contains its payee, its kind and folder.
    EXPECT_EQ(editor->pattern_edit()->text(), "Coffee Shop");
    EXPECT_EQ(editor->match_box()->currentText(), "Contains");
    EXPECT_EQ(editor->kind_box()->currentText(), "Expense (money out)");
    EXPECT_EQ(editor->folder_box()->currentData().toInt(), 1);
    EXPECT_EQ(editor->payee_edit()->text(), "Coffee Shop");
    editor->name_edit()->setText("Coffee");
    editor->account_box()->setCurrentIndex(editor->account_box()->findData(1));
    editor->OkClicked();
    return editor->result();
  });
  preview->RememberClicked();
  EXPECT_EQ(PreviewRows(*model), (std::vector<std::string>{"[x] Office Depot: new, 2, 2",
                                                           "[x] Client Payment ACME: needs account, 0, 1",
                                                           "[x] Coffee Shop: new, 1, 1", "[x] Bank Fee: duplicate, 1, 1"}));
  EXPECT_EQ(model->line(2).why, "rule Coffee");
  EXPECT_EQ(ui_.texts(), std::vector<QString>{});
}

// Each step: Tab visits every control shown, in the order of the layout,
// and comes back; labels name their fields; F1 asks for the topic.
TEST_F(StatementImportDialogTest, TabReachesEveryControlOfEveryStep) {
  StatementImportDialog dialog(*store_, 1);
  ShowActive(&dialog);
  EXPECT_EQ(HelpTopics(&dialog, [&] { PressKey(Qt::Key_F1); }), std::vector<QString>{"525"});
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    const std::set<QWidget*> focusable = Focusable(&dialog);
    std::vector<QWidget*> stops = TabStops(static_cast<int>(focusable.size()) + 1);
    for (QWidget*& w : stops) w = Control(w);
    EXPECT_EQ(stops.front(), stops.back()) << "Tab comes round to where it started";
    EXPECT_EQ(std::set<QWidget*>(stops.begin(), stops.end()), focusable);
    ExpectLayoutOrder(&dialog, std::vector<QWidget*>(stops.begin(), stops.end() - 1));
    for (QWidget* w : stops) {
      EXPECT_TRUE(!w->accessibleName().isEmpty() || qobject_cast<QPushButton*>(w) != nullptr)
          << FocusName(w).toStdString() << " has no accessible name";
    }
  };
  check("file");
  dialog.file_page()->path_edit()->setText(QString::fromStdString(WriteStatement("bank.csv", kBankCsv)));
  dialog.NextClicked();
  check("mapping");
  dialog.NextClicked();
  ASSERT_EQ(dialog.step(), StatementImportDialog::kPreviewStep);
  check("preview");
  for (const auto& [label, buddy] : LabelBuddies(&dialog)) {
    if (label.endsWith(':')) {
      EXPECT_FALSE(buddy.isEmpty()) << label.toStdString();
    }
  }
}

}  // namespace
}  // namespace kpr::testing
