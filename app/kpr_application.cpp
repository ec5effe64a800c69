#include "app/kpr_application.h"

#include <QIcon>

#include "app/guarded.h"

namespace kpr {

void SetProgramNames() {
  QApplication::setApplicationName("KPR");
  QApplication::setApplicationVersion("1.06");
  QApplication::setApplicationDisplayName(QString(""));
}

KprApplication::KprApplication(int& argc, char** argv) : QApplication(argc, argv) {
  SetProgramNames();
  setWindowIcon(QIcon(":/icons/about.svg"));
}

bool KprApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  if (ui_ == nullptr) return QApplication::notify(receiver, event);
  Guarded(*ui_, [&] { result = QApplication::notify(receiver, event); });
  return result;
}

}  // namespace kpr
