// UiServices with the real dialogs: message boxes, file and directory
// dialogs, the main window's progress box, and a progress dialog with
// Cancel for work that may be stopped.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <memory>

#include "app/progress_box.h"
#include "data/ui_services.h"

namespace kpr {

// A message as the rich text a message box shows: every character as it
// is (nothing read as markup, blanks and line ends kept), lines wrapped at
// blanks, and a file path of kWholePathLength characters or more on a line
// of its own that never wraps, so that a path is never broken at a hyphen
// or a separator (the box grows wider instead).
QString MessageBoxHtml(const QString& text);
inline constexpr int kWholePathLength = 20;

class DialogUiServices final : public UiServices {
 public:
  // parent: the window dialogs belong to; progress: the box that shows
  // progress (either may be set later).
  explicit DialogUiServices(QWidget* parent = nullptr, ProgressBox* progress = nullptr)
      : parent_(parent), progress_(progress) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  void set_progress(ProgressBox* progress) { progress_ = progress; }

  bool Message(Kind kind, Buttons buttons, const QString& text) override;
  // Caption, text, icon and buttons of the box Message shows.
  static void SetUpMessageBox(QMessageBox* box, Kind kind, Buttons buttons, const QString& text);
  void ShowProgress(bool visible, const QString& caption) override;
  void SetProgress(int position) override;
  QString ChooseOpenFile(const QString& caption, const QString& filter) override;
  QString ChooseSaveFile(const QString& caption, const QString& filter) override;
  QString ChooseDirectory(const QString& caption, const QString& start) override;
  int RunModal(QDialog* form) override;
  bool ChooseFont(QFont* font, const QString& caption) override;
  void SetUpPage(QPrinter* printer) override;
  void BeginWork(const QString& caption) override;
  bool StepWork(int position) override;
  void EndWork() override;

 private:
  QPointer<QWidget> parent_;
  QPointer<ProgressBox> progress_;
  std::unique_ptr<QProgressDialog> work_;
};

}  // namespace kpr
