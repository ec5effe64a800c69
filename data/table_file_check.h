// Checking a table file that is not (yet) one of the data tables: a backup
// copy about to be restored. It is opened for reading only, as another
// program's file, and nothing in it is written or mended.
#pragma once

#include <string>
#include <vector>

#include "data/installed_tables.h"
#include "engine/file.h"
#include "engine/status.h"

namespace kpr {

// OK when path is a dBASE table whose header agrees with its size and with
// its fields (the record length is the fields' widths and the deletion
// mark), which has every field of layout by name (any case) with the
// layout's type, width and decimals (numbers may be N or F), or those of
// in_place (the fields of the table it would replace, when that one is
// laid out otherwise), and every record of which can be read and holds a
// deletion mark and, in each of those fields, a value of the field's type.
// Otherwise Corruption (or the open's NotFound/IOError) naming the file and
// the fault, with the record where there is one.
Status CheckTableFile(FileSystem* fs, const std::string& path, const TableLayout& layout,
                      const std::vector<DbfField>* in_place = nullptr);

// OK when the table at copy, just copied from original, agrees with it:
// the same size, the same record count, and a header that agrees with its
// length wherever the original's does. A copy cut short or mangled on its
// way would not. Corruption naming original.
Status CheckTableCopy(FileSystem* fs, const std::string& copy, const std::string& original);

// The fields of the table at path as its header describes them; an empty
// list when it cannot be opened.
std::vector<DbfField> TableFields(FileSystem* fs, const std::string& path);

}  // namespace kpr
