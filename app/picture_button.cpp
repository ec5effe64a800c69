#include "app/picture_button.h"

#include <QIcon>
#include <QKeyEvent>

namespace kpr {
namespace {

// A tool button takes only Space; a keyboard user presses a focused button
// with Enter as well, as every push button of the program takes it.
class PictureButton final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
      animateClick();
      return;
    }
    QToolButton::keyPressEvent(event);
  }
};

}  // namespace

QToolButton* MakePictureButton(QWidget* parent, const QString& object_name, const QString& icon,
                               const QString& label, const QString& hint) {
  auto* b = new PictureButton(parent);
  b->setObjectName(object_name);
  b->setIcon(QIcon(":/icons/" + icon + ".svg"));
  b->setIconSize(QSize(40, 40));
  b->setText(label);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setToolTip(hint);
  // What a screen reader says: the name under the picture, then the hint.
  b->setAccessibleName(label);
  b->setAccessibleDescription(hint);
  b->setMinimumWidth(92);
  return b;
}

void MarkNotAvailable(QToolButton* button) {
  button->setEnabled(false);
  const QString hint = button->toolTip();
  button->setToolTip((hint.isEmpty() ? button->text() : hint) +
                     "\n(Not available in this version yet.)");
}

}  // namespace kpr
