/*
 * A dialog for the name a layout is saved under. It shows one line edit filled with the proposed
 * name, plus OK and Cancel. OK stays enabled only while the trimmed text is not empty. name()
 * returns that trimmed text once the dialog is accepted.
 */
#include "statement/profile_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kpr {

ProfileNameDialog::ProfileNameDialog(const QString& name, QWidget* parent)
    : QDialog(parent), edit_(new QLineEdit(name, this)), ok_(new QPushButton("OK", this)) {
  setObjectName("TProfileNameF");
  setWindowTitle("Save as Profile");
  edit_->setObjectName("EditProfileName");
  edit_->setAccessibleName("Profile name");
  edit_->setMaxLength(30);  // the width of STMPROF's name field
  // Wide enough to show thirty 'n' characters, matching the length limit above.
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QString(30, 'n')));
  auto* label = new QLabel("Profile name:", this);
  label->setBuddy(edit_);
  auto* hint = new QLabel("The bank's next file can then be read the same way.", this);
  ok_->setObjectName("BtnOK");
  ok_->setDefault(true);
  // The textChanged handler is connected only below, so the starting state of OK is set here from
  // the proposed name.
  ok_->setEnabled(!name.trimmed().isEmpty());
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  // Enter in the line edit then reaches OK, the default button, and not Cancel.
  cancel->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(hint);
  layout->addLayout(buttons);
  // No name, nothing to save.
  connect(edit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Selected so that typing replaces the proposed name instead of adding to it.
  edit_->selectAll();
}

QString ProfileNameDialog::name() const { return edit_->text().trimmed(); }

}  // namespace kpr
