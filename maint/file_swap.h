// Putting several finished files in place at once: each replacement file is
// renamed over its target, and when any rename fails the targets already
// replaced are put back, so the targets are either all old or all new.
// A crash part-way is finished at the next start: before the first rename
// the list of replacements is made durable in the targets' directory
// (KPRSWAP.LST), and FinishReplace renames in whatever is left of it.
#pragma once

#include <string>
#include <vector>

#include "engine/file.h"

namespace kpr {

// The fresh file and its target lie in one directory, the same for every
// replacement of one call.
struct Replacement {
  std::string fresh;   // the complete new file (synced), under a temporary name
  std::string target;  // the file it replaces (it need not exist)
};

inline constexpr char kReplaceListName[] = "KPRSWAP.LST";

// The old targets are kept under a side name until every rename is done,
// then removed; the directory is synced. On failure the fresh files that
// were not used are left to the caller (RemoveFiles).
Status ReplaceFiles(FileSystem* fs, const std::vector<Replacement>& replacements);

// Finishes a ReplaceFiles that a crash cut short in dir: every fresh file
// still listed is renamed over its target, then the side names and the list
// are removed. *finished says whether there was one. Nothing to do: OK.
Status FinishReplace(FileSystem* fs, const std::string& dir, bool* finished = nullptr);

// Removes what exists of the given files, ignoring those that are gone.
void RemoveFiles(FileSystem* fs, const std::vector<std::string>& paths);

// Copies the file src to dst, a new file created exclusively (a stale file
// or link of that name is removed first, never written through), and
// forces it to disk. A failed copy removes what it wrote of dst. The error
// keeps the system's errno (a full or write-protected medium).
Status CopyWholeFile(FileSystem* fs, const std::string& src, const std::string& dst);

}  // namespace kpr
