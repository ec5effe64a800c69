// The Export Books window by keyboard: the stops Tab visits, a format and a
// range chosen and Enter pressed, the refusals that keep it open, Escape,
// and F1.
#include "export/books_export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "forms/date_field.h"
#include "tests/support/form_access.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

// The dialog gets two folders (ids 1 and 4) and the year 2026 as its range, under US English, so
// typed dates read mm/dd/yy; ShowActive makes it the window that receives the keys.
class BooksExportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the dialog is built so its date fields take this locale.
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    dialog_ = std::make_unique<BooksExportDialog>(
        std::vector<FolderRecord>{{1, "Studio"}, {4, "Print Shop"}}, QDate(2026, 1, 1),
        QDate(2026, 12, 31), ui_);
    ShowActive(dialog_.get());
  }
  void TearDown() override {
    // The dialog is destroyed before the locale is reset.
    dialog_.reset();
    LocaleFormats::ResetForTesting();
  }
  // Replaces the text of the focused line edit by typing.
  void Type(const QString& text) {
    QWidget* w = QApplication::focusWidget();
    // Ctrl+A selects the whole text, so the typed keys replace it instead of adding to it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
  }
  void TabTo(QWidget* target) {
    // Presses Tab at most 20 times; if the target is never reached, the assert fails and names it.
    for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i) PressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target) << FocusName(target).toStdString();
  }

  ScriptedUi ui_;
  TempDir dir_;
  std::unique_ptr<BooksExportDialog> dialog_;
};

TEST_F(BooksExportDialogTest, TabReachesEveryControlInLayoutOrder) {
  // Nine stops for eight controls: the ninth is FormatCBox again, which shows that Tab wraps after
  // BtnHelp.
  const std::vector<QWidget*> stops = TabStops(9);
  EXPECT_EQ(Names(stops), (std::vector<QString>{"FormatCBox", "AllDatesCheck", "AllFoldersCheck",
                                                 "FileEdit", "BtnBrowse", "BtnExport", "BtnCancel",
                                                 "BtnHelp", "FormatCBox"}));
  // Unticked, the dates and the folder list take their turn.
  dialog_->all_dates_box()->setChecked(false);
  dialog_->all_folders_box()->setChecked(false);
  // Focus goes back to the format box so the walk starts from the same place.
  dialog_->format_box()->setFocus();
  const std::vector<QWidget*> all = TabStops(11);
  EXPECT_EQ(Names(all), (std::vector<QString>{"FormatCBox", "AllDatesCheck", "MaskEdit1", "MaskEdit2",
                                               "AllFoldersCheck", "FolderList", "FileEdit", "BtnBrowse",
                                               "BtnExport", "BtnCancel", "BtnHelp"}));
  // Only the first nine stops, FormatCBox through BtnExport, are compared with the layout order.
  ExpectLayoutOrder(dialog_.get(), {all.begin(), all.begin() + 9});
  const std::map<QString, QString> buddies = LabelBuddies(dialog_.get());
  EXPECT_EQ(buddies.at("&Format:"), "FormatCBox");
  EXPECT_EQ(buddies.at("Export F&rom:"), "MaskEdit1");
  EXPECT_EQ(buddies.at("&Through:"), "MaskEdit2");
  // "Folders:" has no mnemonic but is still tied to the list.
  EXPECT_EQ(buddies.at("Folders:"), "FolderList");
  EXPECT_EQ(buddies.at("F&ile:"), "FileEdit");
}

TEST_F(BooksExportDialogTest, KeyboardChoosesFormatRangeFoldersAndFile) {
  // Down in the format box selects the next format, and the suggested file name changes to match
  // it.
  PressKey(Qt::Key_Down);  // hledger
  EXPECT_TRUE(dialog_->file_edit()->text().endsWith("/books.journal"));
  PressKey(Qt::Key_Tab);
  PressKey(Qt::Key_Space);  // Every date off
  PressKey(Qt::Key_Tab);
  Type("07/01/26");
  PressKey(Qt::Key_Tab);
  // Read as mm/dd/yy, this gives 2027-06-30, as the request check below expects.
  Type("06/30/27");
  PressKey(Qt::Key_Tab);
  PressKey(Qt::Key_Space);  // All folders off
  PressKey(Qt::Key_Tab);
  // Space in the list unticks Studio (id 1), leaving only folder 4 in the request.
  PressKey(Qt::Key_Space);  // the first folder unticked
  TabTo(dialog_->file_edit());
  Type(QString::fromStdString(dir_.File("year.journal")));
  PressKey(Qt::Key_Return);
  // The count of shown texts is printed in case a message kept the window open.
  ASSERT_EQ(dialog_->result(), QDialog::Accepted) << ui_.texts().size();
  EXPECT_EQ(dialog_->request().format, BooksFormat::kHledger);
  EXPECT_EQ(dialog_->request().from, QDate(2026, 7, 1));
  EXPECT_EQ(dialog_->request().through, QDate(2027, 6, 30));
  EXPECT_EQ(dialog_->request().folders, std::vector<int>{4});
  EXPECT_EQ(dialog_->path(), QString::fromStdString(dir_.File("year.journal")));
  EXPECT_TRUE(ui_.texts().empty());
}

TEST_F(BooksExportDialogTest, RefusalsKeepTheWindowOpenWithTheFocusOnTheField) {
  // old.csv must exist so the last case is asked whether to replace it.
  WriteFileBytes(dir_.File("old.csv"), "x");
  struct Case {
    const char* name;
    std::function<void()> set;
    QString warning;  // "" for a question
    const char* focus;  // the field that gets the focus back
  } cases[] = {
      {"reversed range", [&] {
         dialog_->all_dates_box()->setChecked(false);
         dialog_->from_edit()->ShowDate(QDate(2026, 2, 1));
         dialog_->through_edit()->ShowDate(QDate(2026, 1, 31));
       }, "The From date is after the Through date.", "MaskEdit1"},
      {"no folder", [&] {
         dialog_->all_folders_box()->setChecked(false);
         for (int i = 0; i < 2; ++i) dialog_->folder_list()->item(i)->setCheckState(Qt::Unchecked);
       }, "Choose at least one folder to export.", "FolderList"},
      {"no file", [&] { dialog_->file_edit()->setText("  "); }, "Choose the file to export to.", "FileEdit"},
      {"missing folder", [&] { dialog_->file_edit()->setText(QString::fromStdString(dir_.File("no/x.csv"))); },
       "The folder " + QString::fromStdString(dir_.File("no")) + " does not exist.", "FileEdit"},
      {"a folder", [&] { dialog_->file_edit()->setText(QString::fromStdString(dir_.path())); },
       QString::fromStdString(dir_.path()) + " is a folder: give the name of a file in it.", "FileEdit"},
      {"replace answered No", [&] {
         dialog_->file_edit()->setText(QString::fromStdString(dir_.File("old.csv")));
         // Scripts No as the answer to the replace question.
         ui_.Answer(false);
       }, QString::fromStdString(dir_.File("old.csv")) + " already exists. Replace it?", "FileEdit"},
  };
  for (Case& c : cases) {
    // A fresh dialog for each case; ui_ is kept, so the check reads the newest text.
    SetUp();
    c.set();
    dialog_->export_button()->setFocus();
    PressKey(Qt::Key_Return);
    // Lets the focus move made after the refusal settle before it is read.
    QApplication::processEvents();
    EXPECT_NE(dialog_->result(), QDialog::Accepted) << c.name;
    EXPECT_TRUE(dialog_->isVisible()) << c.name;
    ASSERT_FALSE(ui_.texts().empty()) << c.name;
    EXPECT_EQ(ui_.texts().back(), c.warning) << c.name;
    EXPECT_EQ(FocusName(QApplication::focusWidget()), c.focus) << c.name;
  }
  // Yes replaces it.
  ui_.Answer(true);
  dialog_->export_button()->setFocus();
  PressKey(Qt::Key_Return);
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
}

TEST_F(BooksExportDialogTest, EscapeCancelsAndF1AsksForItsTopic) {
  // F1 asks for one help topic, "440"; Escape then rejects the dialog and hides it.
  EXPECT_EQ(HelpTopics(dialog_.get(), [] { PressKey(Qt::Key_F1); }), std::vector<QString>{"440"});
  PressKey(Qt::Key_Escape);
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog_->isVisible());
}

}  // namespace
}  // namespace kpr::testing
