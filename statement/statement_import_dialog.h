// The bank statement import (TStatementImportF, "Import Bank Statement"),
// in steps: the file, its format and the folder; for a CSV file, which
// column is what; then the preview of every line, where the user sets
// what is missing and imports. Import refuses while a ticked line has no
// account; otherwise it runs ImportStatement (one bulk change, which
// "Undo Last Bulk Change" takes back) and says what it did. Cancel or
// Escape closes without writing. Every message goes through the data
// store's UiServices; the forms it opens run through UiServices::RunModal.
// REQUIRES while shown: no table open (it opens and closes its own).
#pragma once

#include <QDialog>

#include "statement/choice_lists.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kpr {

class CsvMappingPage;
class DataStore;
class StatementFilePage;
class StatementPreviewPage;
struct Statement;

class StatementImportDialog : public QDialog {
  Q_OBJECT
 public:
  enum Step { kFileStep, kMappingStep, kPreviewStep };

  // default_folder: the main window's Default Folder (-1: none), where the
  // lines go unless the user or a rule says otherwise.
  StatementImportDialog(DataStore& store, int default_folder, QWidget* parent = nullptr);

  // Reads the charts and folders and starts at the file step. Runs when
  // the dialog is shown.
  void FormShow();

  Step step() const;
  StatementFilePage* file_page() const { return file_; }
  CsvMappingPage* mapping_page() const { return mapping_; }
  StatementPreviewPage* preview_page() const { return preview_; }
  QLabel* step_label() const { return step_label_; }
  QPushButton* back_button() const { return back_; }
  QPushButton* next_button() const { return next_; }
  QPushButton* import_button() const { return import_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* help_button() const { return help_; }

  // The file step to the mapping (CSV) or the preview; the mapping to the
  // preview. A file that cannot be read, a mapping that is not complete
  // and a preview that fails are warned of, and the step stays.
  void NextClicked();
  void BackClicked();
  // Checks that every ticked line has an account, imports, shows the
  // summary and closes; a refusal or failure keeps the dialog open.
  void ImportClicked();

 signals:
  void HelpRequested(const QString& topic);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void GoTo(Step step);
  void ShowPreview(Statement statement);
  void Warn(const Status& status);

  DataStore& store_;
  int default_folder_;
  ChoiceLists lists_;
  bool csv_ = false;  // the file went through the mapping step
  QLabel* step_label_;
  QStackedWidget* steps_;
  StatementFilePage* file_;
  CsvMappingPage* mapping_;
  StatementPreviewPage* preview_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* import_;
  QPushButton* cancel_;
  QPushButton* help_;
};

}  // namespace kpr
