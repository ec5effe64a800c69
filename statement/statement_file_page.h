// The first step of the statement import: the file, its format (as
// recognised from its first bytes, which the user may overrule), the date
// order of a QIF file and the folder the lines go to.
#pragma once

#include <QWidget>
#include <string>

#include "statement/choice_lists.h"
#include "statement/statement.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kpr {

class DataStore;

class StatementFilePage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kFilter =
      "Bank statements (*.csv *.ofx *.qfx *.qif *.txt);;All files (*)";

  explicit StatementFilePage(DataStore& store, QWidget* parent = nullptr);

  // An empty file box, and the folders with `folder` chosen (the first
  // when it is not one of them).
  void Start(const ChoiceLists& lists, int folder);

  QLineEdit* path_edit() const { return path_; }
  QPushButton* browse_button() const { return browse_; }
  QComboBox* format_box() const { return format_; }
  QLabel* note_label() const { return note_; }
  QComboBox* date_order_box() const { return date_order_; }
  QComboBox* folder_box() const { return folder_; }

  // Lets the user choose the file, then recognises it.
  void BrowseClicked();
  // Reads the file in the box. Its format and (QIF) date order are
  // recognised when the file is new to the page, else the user's choice
  // stands. False when it cannot be read: the note says why.
  bool ReadFile();

  std::string path() const;
  const std::string& bytes() const { return bytes_; }
  StatementFormat format() const;
  DateOrder qif_date_order() const;
  int folder() const;  // 0 when the books have none

 private:
  void FormatChosen();

  DataStore& store_;
  std::string bytes_;
  QString recognised_;  // the path the format was recognised for

  QLineEdit* path_;
  QPushButton* browse_;
  QComboBox* format_;
  QLabel* note_;
  QLabel* date_order_label_;
  QComboBox* date_order_;
  QComboBox* folder_;
};

}  // namespace kpr
