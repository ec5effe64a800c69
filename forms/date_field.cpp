/*
 * A line edit for dates whose input mask is built from the locale's short date format, read back
 * and checked through the locale's date rules. The refocus after a refused date and the select-all
 * on entry are both queued, so they run after Qt has finished the focus change in progress.
 */
#include "forms/date_field.h"

#include <QFocusEvent>

#include "data/valid_date.h"
#include "text/locale_formats.h"

namespace kpr {

DateField::DateField(const char* name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  // Wide enough for nine digits plus a margin.
  setFixedWidth(fontMetrics().horizontalAdvance("999999999") + 16);
  UseLocaleMask();
}

QString DateField::LocaleMask() {
  QString mask;
  for (QChar c : LocaleFormats::ShortDateFormat()) {
    if (!c.isLetter()) {
      mask += c;
    } else {
      // Year letters become 9, a digit that must be typed; month and day letters become 0, a digit
      // that may be left out. "dd.MM.yyyy" gives "00.00.9999;_".
      mask += c == 'y' ? QChar('9') : QChar('0');
    }
  }
  return mask + ";_";
}

void DateField::UseLocaleMask() { setInputMask(LocaleMask()); }

void DateField::ShowDate(const QDate& date) {
  setText(date.isValid() ? LocaleFormats::DateToText(date) : QString());
}

std::optional<QDate> DateField::Value() const { return LocaleFormats::TextToDate(text()); }

bool DateField::Leave(UiServices& ui) {
  QString shown = text();
  if (!ValidDate(&shown, ui)) {
    // Queued: focus set during the focus-out would be undone by the move still under way.
    QMetaObject::invokeMethod(this, [this] { setFocus(); }, Qt::QueuedConnection);
    return false;
  }
  // ValidDate rewrites the text into the short form, and only a valid date is written back.
  setText(shown);
  return true;
}

void DateField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Qt would only move the cursor to the mask's first blank.
  const Qt::FocusReason reason = event->reason();
  // Mouse focus is left out, so a click keeps the cursor where it landed.
  if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
      reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) {
    // Queued so it runs after Qt's own cursor placement rather than being undone by it.
    QMetaObject::invokeMethod(this, [this] { selectAll(); }, Qt::QueuedConnection);
  }
}

}  // namespace kpr
