// The kprdata commands that make, inspect and mend the data tables: create,
// sample, generate, dump, check, reindex, pack and recount. args is the
// whole command line (args[0] the command, args[1] the directory). The
// caller has already opened the books for each (OpenTheBooks): refused a
// read-only directory to those that write, taken the directory's lock for
// them and mended what a crash left. Each returns the exit status and
// throws the errors of kprdata_command_line.h.
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;
class UiServices;

namespace kprdata {

// The three that make a directory run before any DataStore is opened on it.
int CreateCommand(const std::vector<std::string>& args, UiServices* ui);
int SampleCommand(const std::vector<std::string>& args);
int GenerateCommand(const std::vector<std::string>& args);

int DumpCommand(DataStore& store, const std::vector<std::string>& args);
int CheckCommand(DataStore& store, const std::vector<std::string>& args);
int ReindexCommand(DataStore& store);
int PackCommand(DataStore& store);
int RecountCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
