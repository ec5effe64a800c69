// The kprdata bulk changes, on the dialogs' own code and checks:
// rate-change, import-payments, archive, dearchive and undo. args is the
// whole command line (args[0] the command, args[1] the directory); the
// caller has opened the books for writing (OpenTheBooks: the lock held, a
// bulk change that did not finish rolled back). Returns the exit status;
// refused input throws BadInput (exit status 2).
#pragma once

#include <string>
#include <vector>

namespace kpr {

class DataStore;

namespace kprdata {

int RateChangeCommand(DataStore& store, const std::vector<std::string>& args);
int ImportPaymentsCommand(DataStore& store, const std::vector<std::string>& args);
// archive: true marks the range archived, false (dearchive) unmarks it.
int ArchiveCommand(DataStore& store, const std::vector<std::string>& args, bool archive);
// Without --yes the question is asked on standard input; anything but a
// yes leaves the books as they are, exit status 1.
int UndoCommand(DataStore& store, const std::vector<std::string>& args);

}  // namespace kprdata
}  // namespace kpr
