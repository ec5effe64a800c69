// A label that names a field: its mnemonic moves the focus there, and
// assistive tools read it as the field's name.
#pragma once

#include <QLabel>
#include <QString>

namespace kpr {

inline QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace kpr
