/*
 * Builds the dialog both definition forms share: a number field of up to four digits, a
 * description of up to 30 characters, then the button row, with rows that subclasses add placed
 * before the buttons in the focus order. Leaving the number field runs MaskEdit1Exit through the
 * field check. It converts the text and hands the number to the subclass's NumberLeft. A
 * conversion error becomes a warning, and the focus is queued back to the field. Save runs inside
 * the same guard, while Delete and Cancel do not. Each show calls the subclass's FormShow after
 * the base show.
 */
#include "classify/definition_form.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/ui_services.h"
#include "forms/field_check.h"
#include "forms/form_buttons.h"
#include "text/amount_text.h"
#include "text/conversion_error.h"

namespace kpr {

DefinitionForm::DefinitionForm(const QString& object_name, const QString& caption, QSize size,
                               const QString& number_label, const QString& help_topic,
                               UiServices& ui, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      field_check_([this](const QFocusEvent* event) {
        // Leaving for Cancel or help, or for another window, checks nothing.
        return isVisible() && mask_->isEnabled() && buttons_->LeavingChecks(this, event);
      }) {
  setObjectName(object_name);
  setWindowTitle(caption);
  setFixedSize(size);
  mask_ = new QLineEdit(this);
  mask_->setObjectName("MaskEdit1");
  mask_->setMaxLength(4);
  mask_->setAlignment(Qt::AlignRight);
  // Blank or space-padded text is accepted while typing and is only judged when the field is left.
  mask_->setValidator(new QRegularExpressionValidator(QRegularExpression("[ 0-9]{0,4}"), mask_));
  // The field is made one digit wider than it holds, plus a fixed margin for the frame.
  mask_->setFixedWidth(mask_->fontMetrics().horizontalAdvance("99999") + 16);
  field_check_.Watch(mask_, [this] {
    MaskEdit1Exit();  // gives the focus back itself
    return true;
  });
  edit_ = new QLineEdit(this);
  edit_->setObjectName("Edit1");
  edit_->setMaxLength(30);
  edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QString(30, 'n')));

  fields_ = new QGridLayout;
  auto* number = new QLabel(number_label, this);
  number->setBuddy(mask_);
  fields_->addWidget(number, 0, 0);
  fields_->addWidget(mask_, 0, 1, Qt::AlignLeft);
  auto* description = new QLabel("Description:", this);
  description->setBuddy(edit_);
  fields_->addWidget(description, 1, 0);
  fields_->addWidget(edit_, 1, 1);
  // AddRow chains each new field after this one, so the focus runs number, description, added
  // rows, then buttons.
  last_field_ = edit_;

  // Made after the fields, so that the focus passes the fields first.
  const FormButtons& buttons = buttons_.emplace(this);
  connect(buttons.save, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  connect(buttons.remove, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(buttons.cancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(buttons.help, &QToolButton::clicked, this,
          [this, help_topic] { emit HelpRequested(help_topic); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields_);
  layout->addStretch(1);
  layout->addLayout(buttons.row);
}

void DefinitionForm::AddRow(QWidget* field) {
  // rowCount places the field below every existing row, in the field column with no label beside
  // it.
  fields_->addWidget(field, fields_->rowCount(), 1);
  // The buttons were made first: without this the field would come after them.
  QWidget::setTabOrder(last_field_, field);
  last_field_ = field;
}

bool DefinitionForm::Guard(const std::function<bool()>& fn) {
  try {
    // Only ConversionError is caught and turned into a false result; any other exception passes
    // through.
    return fn();
  } catch (const ConversionError& e) {
    ui_.Warn(e.message());
    return false;
  }
}

bool DefinitionForm::MaskEdit1Exit() {
  // Text that converts, such as "12", goes to NumberLeft as 12; text that throws gives a warning
  // and false.
  const bool ok = Guard([this] { return NumberLeft(TextToInteger(mask_->text())); });
  if (!ok) RefocusNumber();
  return ok;
}

void DefinitionForm::BtnSaveClick() {
  Guard([this] {
    // A conversion error thrown inside Save stops it at the throw and is shown as a warning.
    Save();
    return true;
  });
}

void DefinitionForm::BtnDeleteClick() { Delete(); }

void DefinitionForm::AllowChanges(bool allowed) {
  buttons_->save->setEnabled(allowed);
  buttons_->remove->setEnabled(allowed);
  SetFieldsReadOnly(this, !allowed);
}

void DefinitionForm::RefocusNumber() {
  // The focus is set only after the current event ends, so the focus move already in progress
  // cannot override it.
  QMetaObject::invokeMethod(mask_, [this] { mask_->setFocus(); }, Qt::QueuedConnection);
}

void DefinitionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The subclass fills the fields once the dialog is visible, and the field check tests for that.
  FormShow();
}

}  // namespace kpr
