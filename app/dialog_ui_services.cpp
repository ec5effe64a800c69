#include "app/dialog_ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QMessageBox>

namespace kpr {

void DialogUiServices::SetUpMessageBox(QMessageBox* box, Kind kind, Buttons buttons,
                                       const QString& text) {
  box->setWindowTitle(QApplication::applicationName());
  box->setText(text);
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
  return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

void DialogUiServices::ShowProgress(bool visible, const QString& caption) {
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
  work_ = std::make_unique<QProgressDialog>(caption, "Cancel", 0, 100, over);
  work_->setWindowTitle(QApplication::applicationName());
  work_->setWindowModality(Qt::WindowModal);
  work_->setMinimumDuration(0);
  work_->setAutoClose(false);
  work_->setValue(0);
  QApplication::processEvents();
}

bool DialogUiServices::StepWork(int position) {
  if (!work_) return true;
  work_->setValue(position);
  // The Cancel button and Escape are heard between the steps.
  QApplication::processEvents();
  return !work_->wasCanceled();
}

void DialogUiServices::EndWork() { work_.reset(); }

}  // namespace kpr
