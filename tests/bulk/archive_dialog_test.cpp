// The archive dialog in both modes: captions, the last complete fiscal
// year as the default range, the date checks, the keyboard, and an archive
// undone by a de-archive of the same range.
#include "bulk/archive_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/bulk/bulk_fixture.h"
#include "tests/support/form_access.h"
#include "text/clock.h"
#include "text/locale_formats.h"

namespace kpr::testing {
namespace {

class ArchiveDialogTest : public BulkFixture {
 protected:
  void SetUp() override {
    BulkFixture::SetUp();
    // US English makes the edits show dates as MM/dd/yy, which the expected texts rely on.
    LocaleFormats::SetForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    // Fixed at 2026-03-15 with a July 1 start, the default range is 2024-07-01 through 2025-06-30.
    Clock::SetFixed(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
    UseFiscalStart(7, 1);
  }
  void TearDown() override {
    Clock::Reset();
    LocaleFormats::ResetForTesting();
  }
  std::vector<bool> Archived(bool income) {
    std::vector<bool> out;
    for (const Rec& r : Read(income)) out.push_back(r.archived);
    return out;
  }
};

TEST_F(ArchiveDialogTest, CaptionsByModeAndTheLastCompleteFiscalYear) {
  bool archive = true;
  // The dialog is built once; the tests flip archive between FormShow calls, and the captions
  // follow, so the mode is read when the form is shown.
  ArchiveDialog dialog(*store_, archive);
  struct Case {
    bool archive;
    const char* caption;
    const char* label;
  } cases[] = {{true, "Archive Income & Expenses", "Archive Data From:"},
               {false, "De-Archive Income & Expenses", "De-Archive Data From:"}};
  for (const Case& c : cases) {
    archive = c.archive;
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    EXPECT_EQ(dialog.from_label()->text(), c.label);
    EXPECT_EQ(dialog.from_label()->objectName(), "Label1");
    EXPECT_EQ(dialog.from_edit()->text(), "07/01/24");
    EXPECT_EQ(dialog.through_edit()->text(), "06/30/25");
  }
  // A January start makes the last complete fiscal year calendar 2025.
  UseFiscalStart(1, store_->Settings().FyDay);
  dialog.FormShow();
  EXPECT_EQ(dialog.from_edit()->text(), "01/01/25");
  EXPECT_EQ(dialog.through_edit()->text(), "12/31/25");
  EXPECT_EQ(dialog.objectName(), "TArchive");
  EXPECT_EQ(dialog.action_button()->text(), "OK");
}

// A bad date stops OK with the focus in its box; a reversed range is
// refused; neither changes a record.
TEST_F(ArchiveDialogTest, BadDatesAndAReversedRangeChangeNothing) {
  // One record inside the range, which must stay unarchived through every refused case.
  Add(false, {{QDate(2025, 1, 10)}});
  bool archive = true;
  ArchiveDialog dialog(*store_, archive);
  // Shown and active so the focus after each refusal can be checked.
  ShowActive(&dialog);
  struct Case {
    const char* from;
    const char* through;
    const char* message;
    const char* focus;
  } cases[] = {
      {"13/01/24", "06/30/25", "Invalid Date Entered", "MaskEdit1"},
      {"07/01/24", "06/31/25", "Invalid Date Entered", "MaskEdit2"},
      {"07/01/25", "06/30/25", "Beginning date must be on or before end date.", "MaskEdit1"}};
  // Month 13 is bad in the from box, June 31 in the through box, and July 2025 after June 2025 is
  // a reversed range; each puts the focus back in the box at fault.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ui_.Clear();
    dialog.from_edit()->setText(c.from);
    dialog.through_edit()->setText(c.through);
    dialog.BtnOKClick();
    QApplication::processEvents();
    EXPECT_EQ(ui_.texts(), std::vector<QString>{c.message});
    EXPECT_EQ(FocusName(QApplication::focusWidget()), c.focus);
    // A refused OK leaves the dialog open.
    EXPECT_TRUE(dialog.isVisible());
  }
  EXPECT_EQ(Archived(false), std::vector<bool>{false});
}

// Both ends of the range are marked, the days around them are not; the
// same range de-archived leaves every record unarchived again.
TEST_F(ArchiveDialogTest, ArchiveThenDeArchiveTheSameRange) {
  // The day before the range, its first day, a day inside, its last day and the day after; three
  // of the five in each table are marked, so six records in all.
  const std::vector<Rec> recs = {{QDate(2024, 6, 30)},
                                 {QDate(2024, 7, 1)},
                                 {QDate(2025, 3, 3)},
                                 {QDate(2025, 6, 30)},
                                 {QDate(2025, 7, 1)}};
  Add(false, recs);
  Add(true, recs);
  bool archive = true;
  ArchiveDialog dialog(*store_, archive);
  dialog.FormShow();
  dialog.BtnOKClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"6 records archived."});
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const std::vector<bool> inner = {false, true, true, true, false};
  EXPECT_EQ(Archived(false), inner);
  EXPECT_EQ(Archived(true), inner);

  // The same dialog reused in de-archive mode over the same default range clears the six flags
  // again.
  archive = false;
  ui_.Clear();
  dialog.FormShow();
  dialog.BtnOKClick();
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"6 records de-archived."});
  EXPECT_EQ(Archived(false), std::vector<bool>(5, false));
  EXPECT_EQ(Archived(true), std::vector<bool>(5, false));
  // The dialog opens the tables it needs and must leave none open.
  EXPECT_FALSE(store_->AnyTableOpen()) << "the dialog closes the tables it opened";
  ExpectChecked();
}

TEST_F(ArchiveDialogTest, Keyboard) {
  bool archive = false;
  ArchiveDialog dialog(*store_, archive);
  ShowActive(&dialog);
  // The five focus stops in tab order, from the from date through the help button.
  const std::vector<QWidget*> stops = TabStops(5);
  EXPECT_EQ(Names(stops),
            (std::vector<QString>{"MaskEdit1", "MaskEdit2", "BtnOK", "BtnCancel", "BitBtn1"}));
  // Tab order must follow the layout order of the same widgets.
  ExpectLayoutOrder(&dialog, stops);
  // Each label is keyed by its text; in de-archive mode the first label reads De-Archive Data
  // From:.
  EXPECT_EQ(LabelBuddies(&dialog),
            (std::map<QString, QString>{{"De-Archive Data From:", "MaskEdit1"},
                                        {"Through:", "MaskEdit2"}}));
  EXPECT_EQ(HelpTopics(&dialog, [&] { dialog.help_button()->click(); }),
            std::vector<QString>{"430"});
  dialog.through_edit()->setFocus();
  // Return in the through box acts as OK; the fixture has no income or expense record, so nothing
  // in the range is changed and the dialog still closes as accepted.
  PressKey(Qt::Key_Return);  // OK: nothing in the range
  EXPECT_EQ(ui_.texts(),
            std::vector<QString>{"No income or expense record is dated in the range: nothing was "
                                 "changed."});
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ShowActive(&dialog);
  // Escape closes the shown dialog as rejected.
  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace kpr::testing
