// Checking a table file that is not (yet) one of the data tables: a backup
// copy about to be restored. It is opened for reading only, as another
// program's file, and nothing in it is written or mended.
#pragma once

#include <string>

#include "data/installed_tables.h"
#include "engine/file.h"
#include "engine/status.h"

namespace kpr {

// OK when path is a dBASE table whose header agrees with its size, every
// record of which can be read, and which has every field of layout by name
// (any case) with a type the data store reads that way. Otherwise
// Corruption (or the open's NotFound/IOError) naming the file and the fault.
Status CheckTableFile(FileSystem* fs, const std::string& path, const TableLayout& layout);

}  // namespace kpr
