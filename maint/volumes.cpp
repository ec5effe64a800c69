/*
 * Lists the mounted volumes for the chooser from QStorageInfo and decides which are removable. It
 * counts a volume as removable when it is mounted under a media directory or when its block device
 * looks removable through sysfs. OrderVolumes drops pseudo and system mounts and puts removable
 * ones first. VolumeText and IsRemovableMedium reuse FromStorage, so the chooser and the backup
 * see the same removable flag.
 */
#include "maint/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

namespace kpr {
namespace {

// A block device is removable when the kernel says so, or when it hangs off
// a USB or memory-card bus (USB disks often say they are fixed).
bool RemovableDevice(const QString& device) {
  if (!device.startsWith("/dev/")) return false;
  // The device path is resolved through links first (a /dev/disk/by-... name, for instance), so
  // the sysfs lookups use the kernel's node name.
  QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
  // sdb1 -> sdb, mmcblk0p1 -> mmcblk0, sr0 stays.
  static const QRegularExpression partition("^(mmcblk\\d+|nvme\\d+n\\d+)p\\d+$|^([a-z]+)\\d+$");
  const auto m = partition.match(name);
  // Capture 1 is filled only by the mmcblk/nvme alternative, so an empty capture 1 means the plain
  // letters-and-digits form matched.
  if (m.hasMatch()) name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
  if (name.startsWith("sr")) return true;
  QFile flag("/sys/block/" + name + "/removable");
  // The sysfs flag is read as text; only exactly "1" after trimming counts, and a missing file
  // falls through to the bus test.
  if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1") return true;
  const QString sys = QFileInfo("/sys/block/" + name).canonicalFilePath();
  // The canonical /sys/block path runs through the device's bus, so a USB disk that reports
  // removable 0 still shows "/usb" in it.
  return sys.contains("/usb") || sys.contains("/mmc");
}

bool UnderMediaMount(const QString& root) {
  return root.startsWith("/media/") || root.startsWith("/run/media/");
}

Volume FromStorage(const QStorageInfo& s) {
  Volume v;
  v.root = s.rootPath();
  v.device = QString::fromUtf8(s.device());
  v.type = QString::fromUtf8(s.fileSystemType());
  // With no file system label, "/" keeps "/" and any other mount takes its last component:
  // /media/ann/STICK gives "STICK".
  v.label = s.name().isEmpty() ? (v.root == "/" ? QString("/") : QFileInfo(v.root).fileName())
                               : s.name();
  v.free = s.bytesAvailable();
  // A mount under /media or /run/media counts as removable whatever its device says.
  v.removable = UnderMediaMount(v.root) || RemovableDevice(v.device);
  return v;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> out;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    // Volumes that are invalid or not ready are dropped before they reach FromStorage.
    if (s.isValid() && s.isReady()) out.push_back(FromStorage(s));
  }
  return OrderVolumes(std::move(out));
}

std::vector<Volume> OrderVolumes(std::vector<Volume> volumes) {
  static const QStringList kPseudo = {
      "proc",  "sysfs",   "tmpfs",      "devtmpfs", "devpts",   "cgroup",     "cgroup2",
      "mqueue", "debugfs", "tracefs",   "pstore",   "bpf",      "autofs",     "configfs",
      "fusectl", "hugetlbfs", "binfmt_misc", "securityfs", "squashfs", "efivarfs", "nsfs",
      "ramfs", "rpc_pipefs", "fuse.portal", "fuse.gvfsd-fuse"};
  // Volumes go by type and also by mount-point prefix, so a real file system mounted under /boot
  // or /snap/ is hidden too.
  std::erase_if(volumes, [](const Volume& v) {
    return kPseudo.contains(v.type) || v.root.startsWith("/proc") || v.root.startsWith("/sys") ||
           v.root.startsWith("/dev") || v.root.startsWith("/snap/") || v.root.startsWith("/boot");
  });
  // Removable volumes come first, then mount points in plain string order, so /media/ann/STICK
  // comes before "/" when it is removable.
  std::stable_sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
    if (a.removable != b.removable) return a.removable;
    return a.root < b.root;
  });
  return volumes;
}

QString VolumeText(const Volume& v) {
  // Traditional format counts in powers of 1024 with one decimal, as in "1.2 GB".
  const QString free = QLocale().formattedDataSize(v.free, 1, QLocale::DataSizeTraditionalFormat);
  // When the label is the mount point itself, as for "/", it is shown once.
  const QString where = v.label == v.root ? v.root : v.label + " - " + v.root;
  return where + " (" + free + " free" + (v.removable ? ", removable)" : ")");
}

bool IsRemovableMedium(const QString& path) {
  const QStorageInfo s(path);
  // A path that QStorageInfo cannot place on a volume counts as not removable.
  return s.isValid() && FromStorage(s).removable;
}

}  // namespace kpr
