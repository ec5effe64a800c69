// The date field of every form: two digits each for month, day and year in
// the locale's order and with its separator (month and day digits may be
// left out, the year's may not), the short date form when a date is shown,
// and the check made on leaving it. Entered by the keyboard or by the
// program it is selected whole, so that typing replaces its value; a click
// places the cursor.
#pragma once

#include <QDate>
#include <QLineEdit>
#include <optional>

namespace kpr {

class UiServices;

class DateField : public QLineEdit {
  Q_OBJECT
 public:
  // Masked in the locale's order as it is now.
  DateField(const char* name, QWidget* parent);

  // The mask in the locale's order: "00/00/99;_" for "MM/dd/yy", "99-00-00;_"
  // for "yy-MM-dd".
  static QString LocaleMask();
  // Masks the field again in the locale's order (a form that lives long
  // follows a change of the locale at its next show).
  void UseLocaleMask();

  // The date in the short date form; an invalid date empties the field.
  void ShowDate(const QDate& date);
  // The date the text reads as; nullopt when it does not read as one.
  std::optional<QDate> Value() const;

  // The check on leaving the field: a date shows in the short date form and
  // true is returned; anything else is told as "Invalid Date Entered", stays
  // as typed, and the focus comes back to the field once the current event
  // is done.
  bool Leave(UiServices& ui);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace kpr
