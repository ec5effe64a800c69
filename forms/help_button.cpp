/*
 * Makes the BtnHelp button and an F1 shortcut on the form; F1 clicks the button, so both reach
 * `ask` through one connection.
 */
#include "forms/help_button.h"

#include <QPushButton>
#include <QShortcut>

namespace kpr {

QPushButton* MakeHelpButton(QWidget* form, std::function<void()> ask) {
  auto* help = new QPushButton("Help", form);
  help->setObjectName("BtnHelp");
  help->setToolTip("Help (F1)");
  help->setAutoDefault(false);
  // With `form` as context, the connection ends when the form is destroyed.
  QObject::connect(help, &QPushButton::clicked, form, ask);
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_F1), form), &QShortcut::activated, help,
                   &QPushButton::click);
  return help;
}

}  // namespace kpr
