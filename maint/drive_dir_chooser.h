// The drive and directory chooser of backup, restore and upgrade: the
// mounted volumes in place of drive letters (removable media first, with
// label and free space), the directories of the chosen volume, and the
// files of the chosen directory for information. One instance lives for the
// run, so it opens where the user chose last. It never changes the
// process's current directory.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "maint/volumes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kpr {

class UiServices;

class DriveDirChooser : public QDialog {
  Q_OBJECT
 public:
  explicit DriveDirChooser(UiServices& ui, QWidget* parent = nullptr);

  // Before each show: the caption, the OK button's caption, and the
  // directory to open on ("" keeps the one selected when the chooser last
  // closed; the first time, home).
  void SetUp(const QString& caption, const QString& ok_caption, const QString& start);
  // Where the chooser opens the first time (the data directory, on its
  // volume).
  void set_home(const QString& dir) { home_ = dir; }
  // The path field: a directory typed or pasted there is selected (Enter);
  // MakeFolderClicked creates the one it names and selects it.
  QLineEdit* path_field() const { return path_; }
  void PathEntered();
  void MakeFolderClicked();
  // The directory chosen with OK; "" after Cancel.
  const QString& chosen() const { return chosen_; }
  // The directory selected now.
  QString current() const;
  // Selects a directory (its volume and its place in the tree).
  void SelectDirectory(const QString& path);
  // Reads the volumes again (the system's, or the given ones).
  void SetVolumes(std::vector<Volume> volumes);
  // Where SetUp reads the volumes from (the system's mounted ones unless a
  // test says otherwise).
  void set_volume_source(std::function<std::vector<Volume>()> source) { source_ = std::move(source); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void VolumeChosen(int index);
  void ShowVolume(int index);
  void Expand(QTreeWidgetItem* item);
  void DirectoryChosen();
  int VolumeOf(const QString& path) const;

  UiServices& ui_;
  std::vector<Volume> volumes_;
  QComboBox* drives_;
  QTreeWidget* dirs_;
  QListWidget* files_;
  QLineEdit* path_;
  QPushButton* ok_;
  int shown_volume_ = -1;
  QString chosen_;
  std::function<std::vector<Volume>()> source_ = MountedVolumes;
  QString last_;  // selected when the chooser last closed
  QString home_;
};

}  // namespace kpr
