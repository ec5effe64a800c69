// The main window's start-up: the splash, the opening of the books
// (OpenBooks: the lock, what a crash left mended, the indexes), the
// settings and the first state of the window; in a directory that cannot
// be written, the read-only start instead.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/setup_page.h"
#include "maint/book_opening.h"
#include "maint/file_swap.h"
#include "text/locale_formats.h"
#include "text/program_name.h"

namespace kpr {

void MainWindow::RefuseReadOnlyBooks(const QString& dir, const DataStore::RepairNeeded& repair) {
  const QString what = QString::fromStdString(repair.file + " " + repair.reason);
  store_.Terminate("The data directory " + dir + " is read-only, and the books in it cannot be "
                   "used as they are: " + what + ".\nCopy the data directory to a place that can "
                   "be written and start the program there (or run \"kprdata check --repair\" "
                   "there).\nProgram will now terminate.",
                   dir.toStdString() + " is read-only and " + what.toStdString());
}

// Shows the splash and lets the window system map and paint it before the
// start-up work keeps the event loop busy (a window painted before it is
// mapped stays black until the work is done).
void MainWindow::ShowSplash() {
  about_->show();
  QElapsedTimer mapping;
  mapping.start();
  while (mapping.elapsed() < 500 &&
         !(about_->windowHandle() != nullptr && about_->windowHandle()->isExposed())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  about_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool MainWindow::StartUp() {
  UiServices& ui = store_.ui();
  state_.SplashMode = true;
  about_->SetSplashMode(true);
  QElapsedTimer splash;
  splash.start();
  ShowSplash();
  auto close_splash = [this] {
    about_->hide();
    state_.SplashMode = false;
    about_->SetSplashMode(false);
  };

  // A restore or upgrade that a crash cut short may have a table under its
  // side name; the opening finishes it once the directory is ours.
  FileSystem* fs = store_.fs();
  const bool replacing = fs->Exists(JoinPath(store_.directory(), kReplaceListName));
  auto no_tables = [&] {
    close_splash();
    ui.Inform("Database files not found in startup directory\r\nProgram must be started from the "
              "directory containing the data files.");
    return false;
  };
  if (!replacing && !store_.DataFilesPresent()) return no_tables();
  const QString dir = QDir(QString::fromStdString(store_.directory())).absolutePath();
  BookOpening how;
  how.lock_read_only = true;
  how.refuse_unmended_read_only = true;
  OpenedBooks opened;
  const Status s = OpenBooks(store_, how, &opened);
  // Books left half changed that cannot be mended here are not opened.
  auto refuse_unmended = [&](const QString& what) {
    close_splash();
    ui.Warn(what + "\n" + QString::fromStdString(s.message()) +
            "\nRun \"kprdata check --repair\" on the data directory.\nProgram will now terminate.");
  };
  switch (opened.failed) {
    case BookStep::kNone:
      break;
    case BookStep::kLock:
      close_splash();
      ui.Inform("TARN Ledgerline is already running on the data files in " + dir +
                ", or another program (kprdata) is changing them.\r\nOnly one program may use a "
                "data directory at a time.");
      return false;
    case BookStep::kRepairNeeded:
      close_splash();
      RefuseReadOnlyBooks(dir, *opened.repair_needed);
    case BookStep::kReplacement:
      refuse_unmended("A restore or upgrade that did not finish could not be completed:");
      return false;
    case BookStep::kRollback:
      refuse_unmended("A bulk change that did not finish could not be rolled back:");
      return false;
    case BookStep::kTables:
    case BookStep::kReadOnly:  // not asked for: the program reads
      return no_tables();
  }
  const std::string& recovered = opened.rolled_back;
  store_.OpenSettings();
  store_.UseSettings(store_.LoadSettings());
  store_.CloseAll();
  setWindowTitle(QString(kProgramName) + " - " + store_.Settings().UName.trimmed() +
                 (store_.read_only() ? " (read-only)" : ""));
  state_.FolderBoxIndex = 0;
  state_.DefaultFolder = -1;
  state_.RefillFolderBox = true;
  SetDefaultReportRange();
  setup_->Fill(font());
  range_from_->setText(LocaleFormats::DateToText(state_.ReportFrom.date()));
  range_through_->setText(LocaleFormats::DateToText(state_.ReportThrough.date()));

  // The splash stays up at least this long, however quick the start was;
  // the wait runs the event loop, so the splash keeps painting.
  const qint64 rest = splash_ms_ - splash.elapsed();
  if (rest > 0) {
    QEventLoop wait;
    QTimer::singleShot(static_cast<int>(rest), &wait, &QEventLoop::quit);
    wait.exec();
  }
  close_splash();
  if (store_.read_only()) ui.Warn(kReadOnlyWarning);
  if (!recovered.empty()) ui.Inform(QString::fromStdString(recovered));
  for (QToolButton* b : writing_buttons_) {
    b->setEnabled(!store_.read_only());
    b->setToolTip(b->accessibleDescription() +
                  (store_.read_only() ? "\n(The data directory is read-only.)" : ""));
  }
  RefreshUndoButton();
  update();
  return true;
}

}  // namespace kpr
