/*
 * Runs a dialog for choosing a directory on one of the mounted volumes. The volumes fill the combo
 * box, and the shown volume's root becomes the only top-level item of the tree. Directories are
 * read only when an item is expanded, and a placeholder child stands in for them until then.
 * Making an item current fills the path field and the file list, and enables OK. SelectDirectory
 * walks a path down from its volume's root. OK and Cancel store the directory in chosen_ and
 * last_, which SetUp reads the next time the dialog is set up.
 */
#include "maint/drive_dir_chooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/ui_services.h"

namespace kpr {
namespace {

// kPathRole holds an item's full path. kFilledRole is true once the item's real children have been
// read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

// Reads the directory once here, only to decide whether it gets a placeholder. An empty or
// unreadable directory gets none, so it shows no expander.
QTreeWidgetItem* NewItem(const QString& name, const QString& path) {
  auto* item = new QTreeWidgetItem(QStringList{name});
  item->setData(0, kPathRole, path);
  item->setData(0, kFilledRole, false);
  // A placeholder child, so the item shows it can open; filled on expand.
  if (!QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
    item->addChild(new QTreeWidgetItem(QStringList{QString()}));
  }
  return item;
}

}  // namespace

DriveDirChooser::DriveDirChooser(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
  setObjectName("TDriveDir");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  drives_ = new QComboBox(this);
  drives_->setObjectName("DriveComboBox1");
  dirs_ = new QTreeWidget(this);
  dirs_->setObjectName("DirectoryListBox1");
  dirs_->setHeaderHidden(true);
  dirs_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  files_ = new QListWidget(this);
  files_->setObjectName("FileListBox1");
  files_->setEnabled(false);
  path_ = new QLineEdit(this);
  path_->setObjectName("PathEdit");
  path_->setAccessibleName("Directory path");
  auto* make = new QPushButton("&Make Folder", this);
  make->setObjectName("BtnMakeFolder");
  // Without this, the focused Make Folder button would become the default and take Enter away from
  // OK.
  make->setAutoDefault(false);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BtnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");

  auto* drive_label = new QLabel("&Drive:", this);
  drive_label->setBuddy(drives_);
  auto* dir_label = new QLabel("D&irectories:", this);
  dir_label->setBuddy(dirs_);
  auto* file_label = new QLabel("Files:", this);
  file_label->setBuddy(files_);
  auto* path_label = new QLabel("&Path:", this);
  path_label->setBuddy(path_);
  dirs_->setAccessibleName("Directories");
  files_->setAccessibleName("Files");
  drives_->setAccessibleName("Drive");
  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(dir_label);
  left->addWidget(dirs_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(file_label);
  right->addWidget(files_, 1);
  lists->addLayout(left, 3);
  lists->addLayout(right, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(drive_label);
  layout->addWidget(drives_);
  layout->addLayout(lists, 1);
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(path_label);
  path_row->addWidget(path_, 1);
  path_row->addWidget(make);
  layout->addLayout(path_row);
  layout->addLayout(buttons);
  setTabOrder(drives_, dirs_);
  setTabOrder(dirs_, path_);
  setTabOrder(path_, make);
  setTabOrder(make, ok_);
  setTabOrder(ok_, cancel);
  // Enter in the path field selects what it names instead of closing.
  path_->installEventFilter(this);
  connect(make, &QPushButton::clicked, this, &DriveDirChooser::MakeFolderClicked);
  resize(620, 400);

  // activated is emitted only when the user picks an item, not on setCurrentIndex. So ShowVolume
  // setting the index itself does not call VolumeChosen again.
  connect(drives_, QOverload<int>::of(&QComboBox::activated), this, &DriveDirChooser::VolumeChosen);
  connect(dirs_, &QTreeWidget::itemExpanded, this, &DriveDirChooser::Expand);
  // Every change of the current item passes through DirectoryChosen, whether it comes from a
  // click, ShowVolume or SelectDirectory.
  connect(dirs_, &QTreeWidget::currentItemChanged, this, &DriveDirChooser::DirectoryChosen);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // A directory typed in the path field and not yet taken is taken now.
    if (QDir::cleanPath(path_->text()) != current() && QDir(path_->text()).exists()) {
      SelectDirectory(path_->text());
    }
    chosen_ = current();
    last_ = chosen_;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    chosen_.clear();
    // Cancel still keeps the current directory in last_, so the next SetUp with an empty start
    // opens there.
    last_ = current();
    reject();
  });
  SetVolumes(MountedVolumes());
}

void DriveDirChooser::SetVolumes(std::vector<Volume> volumes) {
  volumes_ = std::move(volumes);
  drives_->clear();
  for (const Volume& v : volumes_) drives_->addItem(VolumeText(v));
  // A value of -1 means that no volume is shown. This makes SelectDirectory call ShowVolume even
  // when it picks volume 0.
  shown_volume_ = -1;
  if (!volumes_.empty()) ShowVolume(0);
}

void DriveDirChooser::SetUp(const QString& caption, const QString& ok_caption, const QString& start) {
  setWindowTitle(caption);
  ok_->setText(ok_caption);
  chosen_.clear();
  SetVolumes(source_());
  // The first non-empty value wins: the caller's start, then the last directory, then home.
  const QString open_on = !start.isEmpty() ? start : !last_.isEmpty() ? last_ : home_;
  if (!open_on.isEmpty()) SelectDirectory(open_on);
}

bool DriveDirChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == path_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PathEntered();
      // Returning true consumes the key, so the default OK button is not pressed.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DriveDirChooser::PathEntered() {
  const QString typed = path_->text().trimmed();
  if (!QFileInfo(typed).isDir()) {
    ui_.Inform("There is no directory " + typed + ".");
    return;
  }
  SelectDirectory(typed);
}

void DriveDirChooser::MakeFolderClicked() {
  const QString typed = QDir::cleanPath(path_->text().trimmed());
  // The folder is refused when the field is empty or names a directory that already exists. mkpath
  // also creates any missing parents.
  if (typed.isEmpty() || QFileInfo(typed).isDir()) {
    ui_.Inform("Type the path of the new folder in the Path field first.");
    return;
  }
  if (!QDir().mkpath(typed)) {
    ui_.Inform("Unable to make the folder " + typed + ".");
    return;
  }
  // The new folder's parent is read again, so the tree shows it.
  SelectDirectory(QFileInfo(typed).absolutePath());
  if (QTreeWidgetItem* parent = dirs_->currentItem()) {
    // Clearing the flag makes Expand throw away the old children and read the directory again.
    parent->setData(0, kFilledRole, false);
    Expand(parent);
  }
  SelectDirectory(typed);
}

QString DriveDirChooser::current() const {
  QTreeWidgetItem* item = dirs_->currentItem();
  return item == nullptr ? QString() : item->data(0, kPathRole).toString();
}

// The longest root that contains the path wins. For example, with roots "/" and "/media/usb", the
// path "/media/usb/a" matches both, with lengths 1 and 10, so /media/usb is chosen. The path
// "/media/usbkey" fails the "/media/usb/" prefix and falls to "/". The result is -1 when no root
// matches.
int DriveDirChooser::VolumeOf(const QString& path) const {
  int best = -1;
  qsizetype best_len = -1;
  for (size_t i = 0; i < volumes_.size(); ++i) {
    const QString& root = volumes_[i].root;
    const bool inside = path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
    if (inside && root.size() > best_len) {
      best = static_cast<int>(i);
      best_len = root.size();
    }
  }
  return best;
}

// A volume that cannot be read is refused and the one shown before stays.
void DriveDirChooser::VolumeChosen(int index) {
  const int before = shown_volume_;
  const Volume& v = volumes_[static_cast<size_t>(index)];
  if (!QDir(v.root).isReadable()) {
    ui_.Inform("Unable to read from drive " + v.label);
    // Puts the combo box back on the volume still shown, since the refused one has already become
    // its current entry.
    drives_->setCurrentIndex(before);
    return;
  }
  ShowVolume(index);
}

void DriveDirChooser::ShowVolume(int index) {
  shown_volume_ = index;
  drives_->setCurrentIndex(index);
  dirs_->clear();
  const Volume& v = volumes_[static_cast<size_t>(index)];
  // The root item's text is the whole root path, not just a name.
  QTreeWidgetItem* root = NewItem(v.root, v.root);
  dirs_->addTopLevelItem(root);
  // Expanding the item emits itemExpanded, so Expand reads the root's children at once.
  root->setExpanded(true);
  dirs_->setCurrentItem(root);
}

void DriveDirChooser::Expand(QTreeWidgetItem* item) {
  // Once the children are filled, expanding the item again does not read the disk.
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  // This drops the placeholder, or stale children after a refill.
  qDeleteAll(item->takeChildren());
  const QString path = item->data(0, kPathRole).toString();
  const QDir dir(path);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    item->addChild(NewItem(name, dir.filePath(name)));
  }
}

void DriveDirChooser::SelectDirectory(const QString& path) {
  // A relative path is resolved against the process's current directory.
  const QString clean = QDir::cleanPath(QDir(path).absolutePath());
  const int v = VolumeOf(clean);
  // A path on no known volume leaves the selection as it is.
  if (v < 0) return;
  if (v != shown_volume_) ShowVolume(v);
  QTreeWidgetItem* item = dirs_->topLevelItem(0);
  const QString root = volumes_[static_cast<size_t>(v)].root;
  // The root is cut off and the rest is split by '/'. For example, root "/media/usb" and path
  // "/media/usb/a/b" leave "/a/b", which gives the parts a and b. Each part is matched against
  // item text exactly, including case.
  const QStringList parts = clean.mid(root.size()).split('/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    item->setExpanded(true);
    Expand(item);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      if (item->child(i)->text(0) == part) next = item->child(i);
    }
    // A part with no matching child stops the walk, and its deepest existing ancestor is selected.
    if (next == nullptr) break;
    item = next;
  }
  dirs_->setCurrentItem(item);
  dirs_->scrollToItem(item);
}

void DriveDirChooser::DirectoryChosen() {
  const QString dir = current();
  path_->setText(dir);
  files_->clear();
  // The files are listed for information only; the list stays disabled.
  if (!dir.isEmpty()) files_->addItems(QDir(dir).entryList(QDir::Files, QDir::Name));
  ok_->setEnabled(!dir.isEmpty());
}

}  // namespace kpr
