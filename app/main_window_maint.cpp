// The main window's backup, restore and upgrade: each asks for a directory
// in the drive and directory chooser, then runs the operation of maint/.
#include <QDir>

#include "app/main_window.h"
#include "maint/data_file_copy.h"
#include "maint/drive_dir_chooser.h"
#include "maint/old_data_upgrade.h"
#include "maint/volumes.h"

namespace kpr {
namespace {

// Each caption is used both for the first choice and for the hooks, so any later prompt during the
// same operation carries the same title.
const char kBackupCaption[] = "Choose Backup Drive & Directory";
const char kRestoreCaption[] = "Choose Drive & Directory Containing BACKUP";

// The chooser shown modally: the chosen directory, "" when cancelled.
QString Choose(UiServices& ui, DriveDirChooser* chooser, const QString& caption,
               const QString& ok_caption, const QString& start) {
  // The one chooser is reused, so it is set up afresh each time and its result is read only after
  // the modal run returns.
  chooser->SetUp(caption, ok_caption, start);
  ui.RunModal(chooser);
  return chooser->chosen();
}

MediaHooks Hooks(UiServices& ui, DriveDirChooser* chooser, const QString& caption,
                 const QString& ok_caption) {
  MediaHooks hooks;
  // The hook holds ui by reference and the chooser by pointer, so it must not outlive either; the
  // captions are copied into it.
  hooks.choose_directory = [&ui, chooser, caption, ok_caption](const QString& start) {
    return Choose(ui, chooser, caption, ok_caption, start);
  };
  // Whether a chosen drive counts as removable is left to IsRemovableMedium.
  hooks.removable = IsRemovableMedium;
  return hooks;
}

}  // namespace

void MainWindow::BackupClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    const QString dir = Choose(ui, drive_dir_, kBackupCaption, "Backup", QString());
    // The main window is redrawn once the chooser has closed, before the copying starts.
    repaint();
    // Cancelling the chooser ends the backup with nothing copied.
    if (dir.isEmpty()) return;
    BackupDataFiles(store_, dir, Hooks(ui, drive_dir_, kBackupCaption, "Backup"));
  });
}

void MainWindow::RestoreClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    const QString dir = Choose(ui, drive_dir_, kRestoreCaption, "Restore", QString());
    if (dir.isEmpty()) return;
    repaint();
    RestoreDataFiles(store_, dir, Hooks(ui, drive_dir_, kRestoreCaption, "Restore"));
  });
  // This is set whether or not the restore ran; the next paint schedules a refill of the Default
  // Folder box from the folders table.
  state_.RefillFolderBox = true;
  update();
}

void MainWindow::UpgradeClicked() {
  RunOperation([this] {
    UiServices& ui = store_.ui();
    // The chooser opens on a start directory worked out from the home and root directories.
    const QString start =
        OldDataStartDirectory(store_.fs(), {QDir::homePath(), QDir::rootPath()});
    const QString dir =
        Choose(ui, drive_dir_, "Choose Drive & Directory Containing Old DOV Data", "Upgrade", start);
    if (dir.isEmpty()) return;
    repaint();
    ConvertOldData(store_, dir);
  });
  // As after a restore, the Default Folder box is refilled after the next paint, since the upgrade
  // may have replaced the folders.
  state_.RefillFolderBox = true;
  update();
}

}  // namespace kpr
