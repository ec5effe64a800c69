// The kprdata file maintenance commands: backup DIR DEST, restore DIR SRC
// and upgrade DIR OLDDIR, on the File Maintenance page's code.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

// args[0] is backup, restore or upgrade. The caller holds the directory's
// lock, except for a backup of a directory that cannot be written, which
// only reads. Returns 0 when done, 1 when the operation stopped; a missing
// directory or backup or old data file throws BadInput (exit status 2).
int MaintenanceCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
