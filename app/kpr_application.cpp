#include "app/kpr_application.h"

#include <QIcon>

#include "app/guarded.h"

namespace kpr {

void SetProgramNames() {
  QApplication::setApplicationName("KPR");
  QApplication::setApplicationVersion("1.06");
  QApplication::setApplicationDisplayName(QString(""));
  // The launcher's name: a Wayland compositor finds the windows' icon and
  // name through it.
  QGuiApplication::setDesktopFileName(KPR_APP_ID);
}

void SetProgramIcon() { QApplication::setWindowIcon(QIcon(":/icons/kpr.svg")); }

KprApplication::KprApplication(int& argc, char** argv) : QApplication(argc, argv) {
  SetProgramNames();
  SetProgramIcon();
}

bool KprApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  if (ui_ == nullptr) return QApplication::notify(receiver, event);
  Guarded(*ui_, [&] { result = QApplication::notify(receiver, event); });
  return result;
}

}  // namespace kpr
