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
// replacement of one call. The target is a data table other than KPR1 (the
// statement import's tables included), or the backup of one ("INC5.dbf",
// "STMIDS.bak", any case), and the fresh file
// is its name followed by ".kprnew", ".kprrestore" or ".kprupgrade": the
// only names a list left by a crash may give (FinishReplace).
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
// are removed. *finished says whether there was one. Nothing to do: OK. A
// list that names anything but the names above, a table twice, or a fresh
// file that is a link or no plain file, and a list that is itself a link,
// are Corruption naming the list, with nothing renamed.
Status FinishReplace(FileSystem* fs, const std::string& dir, bool* finished = nullptr);

// The way out of a damaged list (kprdata check --repair): the list in dir
// is renamed "KPRSWAP.LST.damaged-N" (the first N free) and nothing else
// is renamed or removed; *what says so, and names the files a replacement
// leaves under its side names (fresh files and old tables), which stay for
// the user to look at.
Status SetAsideReplaceList(FileSystem* fs, const std::string& dir, const Status& why,
                           std::string* what);

// Removes what exists of the given files, ignoring those that are gone.
void RemoveFiles(FileSystem* fs, const std::vector<std::string>& paths);

// Copies the file src to dst, a new file created exclusively (a stale file
// or link of that name is removed first, never written through), and
// forces it to disk. Every byte of src's size is read and written: a read
// that comes back short, or src changing size meanwhile, is Corruption
// naming src, never a shorter copy. A failed copy removes what it wrote of
// dst. The error keeps the system's errno (a full or write-protected
// medium).
Status CopyWholeFile(FileSystem* fs, const std::string& src, const std::string& dst);

}  // namespace kpr
