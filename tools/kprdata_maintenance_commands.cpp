#include "tools/kprdata_maintenance_commands.h"

#include <QFileInfo>
#include <QString>

#include "data/data_store.h"
#include "data/old_data.h"
#include "maint/data_file_copy.h"
#include "maint/old_data_upgrade.h"
#include "tools/kprdata_command_line.h"

namespace kpr::kprdata {

// kprdata backup DIR DEST, restore DIR SRC, upgrade DIR OLDDIR: the File
// Maintenance page's operations; no other medium can be asked for, and the
// restore's question and the upgrade's warning are taken as answered by the
// command itself.
int MaintenanceCommand(DataStore& store, const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  if (args.size() != 3) throw BadInput(cmd + " needs DIR and one directory");
  const std::string& other = args[2];
  FileSystem* fs = FileSystem::Default();
  if (!QFileInfo(QString::fromStdString(other)).isDir()) throw BadInput(other + ": not a directory");
  if (cmd == "restore") {
    for (const char* t : CopiedTables()) {
      if (FindBackupFile(fs, other, t).empty()) {
        throw BadInput("Unable to find " + JoinPath(other, std::string(t) + ".bak"));
      }
    }
  }
  if (cmd == "upgrade") {
    std::vector<std::string> missing;
    FindOldDataFiles(fs, other, &missing);
    if (!missing.empty()) {
      std::string names;
      for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
      throw BadInput("Data files not found in " + other + " (missing: " + names + ")");
    }
  }
  const QString dir = QString::fromStdString(other);
  bool done = false;
  if (cmd == "backup") done = BackupDataFiles(store, dir, MediaHooks{});
  if (cmd == "restore") done = RestoreDataFiles(store, dir, MediaHooks{}, /*confirmed=*/true);
  if (cmd == "upgrade") done = ConvertOldData(store, dir, /*confirmed=*/true);
  return done ? 0 : 1;
}

}  // namespace kpr::kprdata
