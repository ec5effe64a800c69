// A table's records as text, for a tool that shows them (kprdata dump):
// the table is opened for reading only, apart from the store's own open
// tables, so nothing is mended or rebuilt on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/status.h"

namespace kpr {

class DataStore;

// What VisitRecords hands over, in this order: what opening the table
// found (a header that disagrees with its file, tags left out), once; the
// field names, once the order is chosen; then each record in that order.
struct RecordVisitor {
  std::function<void(const std::vector<std::string>& notes)> opened;
  std::function<void(const std::vector<std::string>& names)> fields;
  // texts: every field's text as stored, blanks included.
  std::function<void(uint32_t recno, bool deleted, const std::vector<std::string>& texts)> record;
};

// Visits the records of the table `name` ("INC5") in the store's
// directory, in the order of the index tag `tag` ("" : record order, which
// shows the deleted records too). A tag the table's group file lists but
// which could not be opened is Corruption, an unknown tag InvalidArgument,
// both naming the table's file; a read that fails ends the walk with its
// failure.
[[nodiscard]] Status VisitRecords(DataStore& store, const std::string& name, const std::string& tag,
                                  const RecordVisitor& visit);

}  // namespace kpr
