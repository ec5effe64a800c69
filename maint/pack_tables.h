// Packing: the records marked deleted leave the five data tables for good,
// and their indexes are rebuilt. Runs on request and when the program ends
// after a deletion.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/data_store.h"

namespace kpr {

// Packs INC5, FOLDER, EXP5, ACC and ACCI in turn, calling progress with the
// position (0..100) after each. A table that cannot be opened or packed is
// left as it was, and its failure, naming the file, is returned; the others
// are packed all the same. The program and kprdata both pack through here.
std::vector<std::string> PackEachTable(DataStore& store,
                                       const std::function<void(int)>& progress = {});

// The program's pack: PackEachTable under the progress box "Packing Data
// Files", its failures in one warning.
void PackTables(DataStore& store);

}  // namespace kpr
