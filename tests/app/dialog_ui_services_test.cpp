// The message boxes the program shows: a question shows the question mark,
// a warning or an error keeps its own icon, and the buttons match.
#include "app/dialog_ui_services.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QProgressDialog>

namespace kpr {
namespace {

using Kind = UiServices::Kind;
using Buttons = UiServices::Buttons;

TEST(DialogUiServicesTest, MessageBoxIconAndButtons) {
  const struct {
    Kind kind;
    Buttons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons standard;
  } cases[] = {
      {Kind::kInformation, Buttons::kOk, QMessageBox::Information, QMessageBox::Ok},
      {Kind::kInformation, Buttons::kYesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
      {Kind::kInformation, Buttons::kOkCancel, QMessageBox::Question,
       QMessageBox::Ok | QMessageBox::Cancel},
      {Kind::kWarning, Buttons::kOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel},
      {Kind::kWarning, Buttons::kOk, QMessageBox::Warning, QMessageBox::Ok},
      {Kind::kError, Buttons::kOk, QMessageBox::Critical, QMessageBox::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.buttons));
    QMessageBox box;
    DialogUiServices::SetUpMessageBox(&box, c.kind, c.buttons, "Add another income record?");
    EXPECT_EQ(box.icon(), c.icon);
    EXPECT_EQ(box.standardButtons(), c.standard);
    EXPECT_EQ(box.textFormat(), Qt::RichText);
    EXPECT_EQ(box.text(), MessageBoxHtml("Add another income record?"));
  }
}

// A message's text is shown as it is, and a long path is kept whole on a
// line of its own rather than broken at a hyphen or a separator.
TEST(DialogUiServicesTest, MessageBoxKeepsTheTextAndPathsWhole) {
  const QString wrap = "<div style=\"white-space:pre-wrap\">%1</div>";
  const QString whole = "<div style=\"white-space:pre\">%1</div>";
  const QString path = "/home/someone/Bookkeeping-backups/2026-12-13-before-year-end/INC5.bak";
  const struct {
    QString text, html;
  } cases[] = {
      {"Add another income record?", wrap.arg("Add another income record?")},
      {"Folder <b>1</b> & \"2\"", wrap.arg("Folder &lt;b&gt;1&lt;/b&gt; &amp; &quot;2&quot;")},
      {"Unable to save to: " + path, wrap.arg("Unable to save to:") + whole.arg(path)},
      {"Read " + path + ": record 7 is damaged.",
       wrap.arg("Read") + whole.arg(path + ":") + wrap.arg("record 7 is damaged.")},
      {"File \"" + path + "\" was kept", wrap.arg("File") + whole.arg("&quot;" + path + "&quot;") +
                                             wrap.arg("was kept")},
      {"One\n\nThree   blanks", wrap.arg("One") + wrap.arg("&nbsp;") + wrap.arg("Three   blanks")},
      {"On 12/13/26 to /tmp/short-name.", wrap.arg("On 12/13/26 to /tmp/short-name.")},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxHtml(c.text), c.html) << c.text.toStdString();

  // Laid out narrower than the path, the path's line still holds all of it.
  QTextDocument doc;
  doc.setHtml(MessageBoxHtml("The backup was written to " + path + " and nothing else was changed."));
  doc.setTextWidth(150);
  doc.documentLayout();  // lays the text out
  int path_blocks = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.text() != path) continue;
    ++path_blocks;
    EXPECT_EQ(b.layout()->lineCount(), 1);
  }
  EXPECT_EQ(path_blocks, 1);
  EXPECT_EQ(doc.toPlainText(), "The backup was written to\n" + path + "\nand nothing else was changed.");
}

// Work that may be stopped shows a progress dialog with Cancel; once Cancel
// is pressed the next step says stop, and the dialog goes with EndWork.
TEST(DialogUiServicesTest, WorkShowsItsProgressAndHearsCancel) {
  QWidget window;
  DialogUiServices ui(&window, nullptr);
  ui.BeginWork("Printing Report");
  auto* dialog = window.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(), "Printing Report");
  EXPECT_TRUE(ui.StepWork(10));
  EXPECT_EQ(dialog->value(), 10);
  dialog->cancel();
  EXPECT_FALSE(ui.StepWork(20));
  ui.EndWork();
  EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
}

}  // namespace
}  // namespace kpr
