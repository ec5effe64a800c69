/*
 * Builds the button row shared by the edit forms, decides which focus changes count as leaving a
 * field, and turns a whole form read-only. The row layout has no parent; the caller puts it into
 * the form's layout, which then owns it.
 */
#include "forms/form_buttons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace kpr {

FormButtons::FormButtons(QDialog* form)
    : save(new QPushButton("Save", form)),
      remove(new QPushButton("Delete", form)),
      cancel(new QPushButton("Cancel", form)),
      help(new QToolButton(form)),
      row(new QHBoxLayout) {
  save->setObjectName("BtnSave");
  remove->setObjectName("BtnDelete");
  cancel->setObjectName("BtnCancel");
  help->setObjectName("BitBtn1");
  help->setText("Help");
  for (QPushButton* b : {save, remove, cancel}) b->setAutoDefault(false);
  // The shortcut is a child of the form, so it lives as long as the form and answers only while
  // the form's window is active.
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), form), &QShortcut::activated, help,
                   &QToolButton::click);
  // A stretch on each side centres the buttons.
  row->addStretch(1);
  for (QWidget* b : std::initializer_list<QWidget*>{save, remove, cancel, help}) row->addWidget(b);
  row->addStretch(1);
}

bool FormButtons::LeavingChecks(const QDialog* form, const QFocusEvent* event) const {
  // At focus-out the application focus has already moved, so this names where it is going, or null
  // when it left the application.
  QWidget* next = QApplication::focusWidget();
  // Tabbing from a field to Save checks it; clicking Cancel, switching windows or opening a popup
  // does not.
  return event->reason() != Qt::ActiveWindowFocusReason &&
         event->reason() != Qt::PopupFocusReason && next != cancel && next != help &&
         next != nullptr && form->isAncestorOf(next);
}

void SetFieldsReadOnly(QDialog* form, bool read_only) {
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
    // A choice box's own edit part takes no typing anyway.
    if (qobject_cast<QComboBox*>(e->parentWidget()) == nullptr) e->setReadOnly(read_only);
  }
  // Check boxes have no read-only state, so they are disabled instead.
  for (QCheckBox* b : form->findChildren<QCheckBox*>()) b->setEnabled(!read_only);
}

}  // namespace kpr
