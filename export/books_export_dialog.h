// The Export Books window (TExportBooks): what to export (format, date
// range, folders) and where to (a file), collected and checked; the caller
// runs the export with what it returns.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <vector>

#include "data/records.h"
#include "export/books_export.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kpr {

class DateField;
class UiServices;

inline constexpr char kExportHelpTopic[] = "440";

class BooksExportDialog : public QDialog {
  Q_OBJECT
 public:
  // folders: every folder, in number order; from/through: the range it
  // offers when the user narrows the dates.
  BooksExportDialog(std::vector<FolderRecord> folders, const QDate& from, const QDate& through,
                    UiServices& ui, QWidget* parent = nullptr);

  // What the user chose, once the dialog was accepted.
  const BooksExportRequest& request() const { return request_; }
  const QString& path() const { return path_; }

  QComboBox* format_box() const { return format_; }
  QCheckBox* all_dates_box() const { return all_dates_; }
  DateField* from_edit() const { return from_; }
  DateField* through_edit() const { return through_; }
  QCheckBox* all_folders_box() const { return all_folders_; }
  QListWidget* folder_list() const { return folder_list_; }
  QLineEdit* file_edit() const { return file_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* export_button() const { return export_; }

  // Checks every choice (a refusal is told and the focus goes to its
  // field) and accepts the dialog with them.
  void BtnExportClick();

 signals:
  void HelpRequested(const QString& topic);

 private:
  BooksFormat Format() const;
  void FormatChosen();
  void Browse();
  void EnableChoices();

  UiServices& ui_;
  std::vector<FolderRecord> folders_;
  QComboBox* format_;
  QCheckBox* all_dates_;
  DateField* from_;
  DateField* through_;
  QCheckBox* all_folders_;
  QListWidget* folder_list_;
  QLineEdit* file_;
  QPushButton* browse_;
  QPushButton* export_;
  BooksExportRequest request_;
  QString path_;
};

}  // namespace kpr
