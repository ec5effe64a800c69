// The mounted volumes the drive and directory chooser offers in place of
// drive letters: removable media first, each with its label and free space.
#pragma once

#include <QString>
#include <vector>

namespace kpr {

struct Volume {
  QString root;     // mount point
  QString label;    // the file system's label, or the mount point's name
  QString device;   // "/dev/sdb1"
  QString type;     // "vfat", "ext4"
  qint64 free = 0;  // bytes available to the user
  bool removable = false;
};

// The system's volumes, ordered by OrderVolumes.
std::vector<Volume> MountedVolumes();

// Leaves out the system's pseudo file systems (proc, sysfs, tmpfs, ...) and
// orders the rest: removable media first, then by mount point.
std::vector<Volume> OrderVolumes(std::vector<Volume> volumes);

// The chooser's line for a volume: "STICK - /media/ann/STICK (1.2 GB free)".
QString VolumeText(const Volume& v);

// Whether path lies on a removable medium (a USB stick, a memory card, a
// disc): another one may be inserted for a backup that does not fit.
bool IsRemovableMedium(const QString& path);

}  // namespace kpr
