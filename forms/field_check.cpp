/*
 * An event filter that runs a field's check when the focus leaves it, with a flag so that a
 * message box raised by one check cannot start another.
 */
#include "forms/field_check.h"

#include <QFocusEvent>
#include <QWidget>

namespace kpr {

FieldCheck::FieldCheck(When when) : when_(std::move(when)) {}

void FieldCheck::Watch(QWidget* field, Check check) {
  // Watching a field again replaces its check.
  checks_[field] = std::move(check);
  field->installEventFilter(this);
}

bool FieldCheck::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FocusOut || running_) return false;
  const auto it = checks_.find(watched);
  if (it == checks_.end()) return false;
  if (when_ && !when_(static_cast<QFocusEvent*>(event))) return false;
  running_ = true;
  // Done clears running_ on every way out, an exception from the check included.
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  if (!it->second()) {
    auto* field = static_cast<QWidget*>(watched);
    QMetaObject::invokeMethod(field, [field] { field->setFocus(); }, Qt::QueuedConnection);
  }
  // The event is never eaten, so the field still handles its own focus-out.
  return false;
}

}  // namespace kpr
