/*
 * Builds the frame that the bulk dialogs share. A subclass makes its fields with MakeDateEdit and
 * MakeChoiceBox, adds rows in order with AddField or AddRow, and then calls FinishLayout once,
 * which lays out the grid and the buttons and sets the tab order from the grid positions. Every
 * showing runs the subclass's FormShow after Qt's own show handling. The field check decides
 * whether leaving a watched field runs that field's check.
 */
#include "bulk/bulk_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/data_store.h"
#include "forms/field_check.h"
#include "text/amount_text.h"

namespace kpr {

BulkDialog::BulkDialog(DataStore& store, const char* object_name, QSize size,
                       const char* help_topic, const char* action_name,
                       const char* action_caption, QWidget* parent)
    : QDialog(parent),
      store_(store),
      fields_(new QGridLayout),
      action_(new QPushButton(action_caption, this)),
      cancel_(new QPushButton("Cancel", this)),
      help_(new QToolButton(this)),
      // Leaving a field for Cancel, help or another window checks nothing.
      field_check_([this](const QFocusEvent* event) {
        // The focus widget at this point is the one the focus is moving to.
        const QWidget* next = QApplication::focusWidget();
        // No check runs when the dialog is hidden, when another window or a popup takes the focus,
        // when the focus goes to Cancel or Help, or when it goes nowhere or outside the dialog.
        return isVisible() && event->reason() != Qt::ActiveWindowFocusReason &&
               event->reason() != Qt::PopupFocusReason && next != cancel_ && next != help_ &&
               next != nullptr && isAncestorOf(next);
      }) {
  setObjectName(object_name);
  resize(size);
  action_->setObjectName(action_name);
  cancel_->setObjectName("BtnCancel");
  help_->setObjectName("BitBtn1");
  help_->setText("Help");
  help_->setToolTip("Help (F1)");
  // Enter anywhere runs the action; Escape is Cancel (QDialog's reject).
  action_->setDefault(true);
  // Without this, Cancel would become the default button while it had the focus, and Enter would
  // then cancel instead of running the action.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  const QString topic(help_topic);
  connect(help_, &QToolButton::clicked, this, [this, topic] { emit HelpRequested(topic); });
  // F1 clicks the help button, so both paths emit the same signal with the same topic.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, help_,
          &QToolButton::click);
  // Column 4 takes the spare width, keeping the label and field columns at their natural size.
  fields_->setColumnStretch(4, 1);
}

DateField* BulkDialog::MakeDateEdit(const char* name) {
  auto* edit = new DateField(name, this);
  field_check_.Watch(edit, [this, edit] {
    // Leave's own result is dropped and true is returned; the field handles a bad value itself.
    edit->Leave(store_.ui());  // gives the focus back itself
    return true;
  });
  return edit;
}

NumberedChoiceBox* BulkDialog::MakeChoiceBox(const char* name, bool editable) {
  auto* box = new NumberedChoiceBox(name, editable, this);
  // The minimum width is forty 'n' characters in the box's font.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(40, 'n')));
  return box;
}

QLabel* BulkDialog::AddField(const char* label, QWidget* field, const char* second_label,
                             QWidget* second) {
  auto* text = new QLabel(label, this);
  text->setBuddy(field);
  fields_->addWidget(text, rows_, 0);
  if (second == nullptr) {
    // A lone field spans columns 1 to 4; a row with a second field splits them as field, label,
    // field.
    fields_->addWidget(field, rows_, 1, 1, 4, Qt::AlignLeft);
  } else {
    fields_->addWidget(field, rows_, 1, Qt::AlignLeft);
    auto* text2 = new QLabel(second_label, this);
    text2->setBuddy(second);
    fields_->addWidget(text2, rows_, 2);
    fields_->addWidget(second, rows_, 3, Qt::AlignLeft);
  }
  ++rows_;
  return text;
}

void BulkDialog::AddRow(QWidget* left, QWidget* field) {
  fields_->addWidget(left, rows_, 0);
  fields_->addWidget(field, rows_++, 1, 1, 4);
}

void BulkDialog::FinishLayout(QWidget* top) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(action_);
  row->addWidget(cancel_);
  row->addWidget(help_);
  row->addStretch(1);
  // This layout is set on the dialog itself, so FinishLayout must run only once.
  auto* layout = new QVBoxLayout(this);
  if (top != nullptr) layout->addWidget(top);
  layout->addLayout(fields_);
  layout->addStretch(1);
  layout->addLayout(row);
  // The focus passes the fields top to bottom, left to right, then the
  // buttons (they were made first).
  QWidget* last = nullptr;
  for (int r = 0; r < fields_->rowCount(); ++r) {
    for (int c = 0; c < fields_->columnCount(); ++c) {
      QLayoutItem* item = fields_->itemAtPosition(r, c);
      QWidget* w = item != nullptr ? item->widget() : nullptr;
      // A widget spanning columns appears at each of them; skipping a repeat avoids setTabOrder(w,
      // w).
      if (w == nullptr || w->focusPolicy() == Qt::NoFocus || w == last) continue;
      if (last != nullptr) setTabOrder(last, w);
      last = w;
    }
  }
  for (QWidget* b : std::initializer_list<QWidget*>{action_, cancel_, help_}) {
    if (last != nullptr) setTabOrder(last, b);
    last = b;
  }
}

int BulkDialog::FillChoices(NumberedChoiceBox* box, RecordTable table, int number_field,
                            int text_field) {
  // A failed fill goes to ExitOnFailure; the count is read only afterwards.
  store_.ExitOnFailure(box->Fill(table, number_field, text_field));
  return box->count();
}

void BulkDialog::ShowFailure(const Status& status) {
  store_.ui().Warn(QString::fromStdString(status.message()));
}

void BulkDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool BulkDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Entered by the keyboard or by the program, a masked field is selected
    // whole, so that typing replaces its value; a click places the cursor.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only line edits with an input mask are selected, and only when the focus comes by Tab,
    // Backtab, a shortcut such as a buddy mnemonic, or the program; a mouse click is left alone.
    if (edit != nullptr && !edit->inputMask().isEmpty() &&
        (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)) {
      // Queued, so the selection is made after the focus-in event has been fully processed.
      QMetaObject::invokeMethod(edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
    }
  }
  // The event is passed on, never consumed.
  return QDialog::eventFilter(watched, event);
}

}  // namespace kpr
