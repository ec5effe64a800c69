/*
 * Gives the UI services real Qt dialogs. A message passes through MessageBoxHtml, which turns
 * plain text into escaped HTML blocks that keep long paths whole, and through SetUpMessageBox,
 * which picks the icon and buttons. Message is true for OK or Yes. Progress calls go to the main
 * window's ProgressBox when one is set. BeginWork, StepWork and EndWork own a cancellable progress
 * dialog that is begun before the steps and ended after them.
 */
#include "app/dialog_ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace kpr {
namespace {

// An absolute path, perhaps in quotes or brackets, long enough that it might
// be wrapped.
bool IsLongPath(const QString& word) {
  // Leading quotes and brackets are skipped before the length is taken, so for
  // "(/data/books/kpr/INC5.DBF)" the count starts at the slash.
  qsizetype start = 0;
  while (start < word.size() && QStringLiteral("\"'(<[").contains(word[start])) ++start;
  return word.size() - start >= kWholePathLength && word[start] == '/';
}

QString Block(const QString& style, const QString& text) {
  return QStringLiteral("<div style=\"white-space:%1\">%2</div>").arg(style, text);
}

}  // namespace

QString MessageBoxHtml(const QString& text) {
  // Matches either a run of non-blanks or a run of blanks other than line ends, so the blanks
  // between words come back as their own matches and rejoin the run unchanged.
  static const QRegularExpression words(QStringLiteral("\\S+|[^\\S\\n]+"));
  QString html;
  for (const QString& line : text.split('\n')) {
    QString run;  // the line's text since the last path
    bool blank_line = true;
    for (auto it = words.globalMatch(line); it.hasNext();) {
      const QString word = it.next().captured();
      if (!IsLongPath(word)) {
        run += word;
        continue;
      }
      // The blanks around a path would only indent the lines beside it.
      if (!run.trimmed().isEmpty()) html += Block("pre-wrap", run.trimmed().toHtmlEscaped());
      // For example, "Cannot open /data/books/kpr/INC5.DBF now" becomes a wrapping block "Cannot
      // open", a non-wrapping block holding the 24-character path, and a wrapping block "now".
      html += Block("pre", word.toHtmlEscaped());
      run.clear();
      blank_line = false;
    }
    // A line with no path keeps its blanks untrimmed; an empty one still becomes a block holding a
    // non-breaking space, so it keeps a line's height.
    if (!run.trimmed().isEmpty() || blank_line) {
      const QString kept = blank_line ? run : run.trimmed();
      html += Block("pre-wrap", kept.isEmpty() ? QStringLiteral("&nbsp;") : kept.toHtmlEscaped());
    }
  }
  return html;
}

void DialogUiServices::SetUpMessageBox(QMessageBox* box, Kind kind, Buttons buttons,
                                       const QString& text) {
  box->setWindowTitle(QApplication::applicationName());
  box->setTextFormat(Qt::RichText);
  box->setText(MessageBoxHtml(text));
  // A plain question (not a warning) shows the question mark.
  const bool question = buttons != Buttons::kOk;
  box->setIcon(kind == Kind::kWarning ? QMessageBox::Warning
               : kind == Kind::kError ? QMessageBox::Critical
               : question             ? QMessageBox::Question
                                      : QMessageBox::Information);
  switch (buttons) {
    case Buttons::kOk: box->setStandardButtons(QMessageBox::Ok); break;
    case Buttons::kOkCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::kYesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  }
}

bool DialogUiServices::Message(Kind kind, Buttons buttons, const QString& text) {
  QMessageBox box(parent_);
  SetUpMessageBox(&box, kind, buttons, text);
  const int answer = box.exec();
  // Cancel, No or closing the box all give false.
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void DialogUiServices::ShowProgress(bool visible, const QString& caption) {
  // progress_ is a QPointer, so once the box is destroyed these calls do nothing.
  if (progress_) progress_->ShowProgress(visible, caption);
}

void DialogUiServices::SetProgress(int position) {
  if (progress_) progress_->SetProgress(position);
}

QString DialogUiServices::ChooseOpenFile(const QString& caption, const QString& filter) {
  return QFileDialog::getOpenFileName(parent_, caption, QString(), filter);
}

QString DialogUiServices::ChooseSaveFile(const QString& caption, const QString& filter) {
  return QFileDialog::getSaveFileName(parent_, caption, QString(), filter);
}

QString DialogUiServices::ChooseDirectory(const QString& caption, const QString& start) {
  return QFileDialog::getExistingDirectory(parent_, caption, start);
}

int DialogUiServices::RunModal(QDialog* form) { return form->exec(); }

bool DialogUiServices::ChooseFont(QFont* font, const QString& caption) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, *font, parent_, caption);
  if (ok) *font = chosen;
  return ok;
}

void DialogUiServices::SetUpPage(QPrinter* printer) {
  QPageSetupDialog dialog(printer, parent_);
  dialog.exec();
}

void DialogUiServices::BeginWork(const QString& caption) {
  // Over the window in front (a report's viewer), which a progress box in
  // the main window would sit behind.
  QWidget* over = QApplication::activeModalWidget();
  if (over == nullptr) over = parent_.data();
  // A second BeginWork replaces the dialog of the first.
  work_ = std::make_unique<QProgressDialog>(caption, "Cancel", 0, 100, over);
  work_->setWindowTitle(QApplication::applicationName());
  work_->setWindowModality(Qt::WindowModal);
  // Shown at once and kept open at 100 until EndWork; processEvents paints it before the work
  // starts.
  work_->setMinimumDuration(0);
  work_->setAutoClose(false);
  work_->setValue(0);
  QApplication::processEvents();
}

bool DialogUiServices::StepWork(int position) {
  // Without a BeginWork the steps always go on.
  if (!work_) return true;
  work_->setValue(position);
  // The Cancel button and Escape are heard between the steps.
  QApplication::processEvents();
  return !work_->wasCanceled();
}

void DialogUiServices::EndWork() { work_.reset(); }

}  // namespace kpr
