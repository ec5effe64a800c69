/*
 * Builds the About dialog: a fixed-size picture over a centred OK button on a white background. OK
 * accepts the dialog, and splash mode hides the button so the same box can stand as the start-up
 * picture.
 */
#include "app/about_box.h"
#include "text/program_name.h"

#include <QPushButton>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace kpr {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("TAboutForm");
  setWindowTitle(QString("About ") + kProgramName);
  // The white Window colour set below is painted only because the background is filled
  // automatically.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  auto* picture = new QSvgWidget(":/icons/about.svg", this);
  picture->setFixedSize(400, 241);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OKButton");
  ok_->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  // No margin on three sides keeps the picture flush with the edges; the 8 at the bottom spaces
  // the button.
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(picture);
  layout->addWidget(ok_, 0, Qt::AlignHCenter);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::SetSplashMode(bool splash) { ok_->setVisible(!splash); }

// isHidden reports only an explicit hide, so this answers correctly even before the dialog itself
// is shown, when isVisible would be false.
bool AboutBox::ok_visible() const { return !ok_->isHidden(); }

}  // namespace kpr
