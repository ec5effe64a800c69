// Asks the name a CSV layout is saved under (a profile of STMPROF).
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kpr {

class ProfileNameDialog : public QDialog {
  Q_OBJECT
 public:
  // `name`: the name proposed (the profile the layout came from).
  explicit ProfileNameDialog(const QString& name, QWidget* parent = nullptr);

  QLineEdit* name_edit() const { return edit_; }
  QPushButton* ok_button() const { return ok_; }
  // The name typed, without blanks around it.
  QString name() const;

 private:
  QLineEdit* edit_;
  QPushButton* ok_;
};

}  // namespace kpr
