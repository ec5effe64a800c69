// The application object: an error that escapes every handler is shown in
// one error box instead of ending the program.
#pragma once

#include <QApplication>

#include "data/ui_services.h"

namespace kpr {

// The application's name and version; the display name is left empty so
// that window captions show exactly as set (Qt appends a display name to
// every title that does not contain it). Also the launcher's name
// (without .desktop).
void SetProgramNames();
// The program's icon (the installed launcher's) on every window that sets
// none of its own.
void SetProgramIcon();

class KprApplication : public QApplication {
 public:
  KprApplication(int& argc, char** argv);
  void set_ui(UiServices* ui) { ui_ = ui; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  UiServices* ui_ = nullptr;
};

}  // namespace kpr
