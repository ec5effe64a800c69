#include "data/table_file_check.h"

#include <memory>

#include "engine/dbf_table.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

// Numbers may be stored as N or F; everything else must match.
bool SameKind(char want, char have) {
  const bool want_number = want == 'N' || want == 'F';
  const bool have_number = have == 'N' || have == 'F';
  return want_number ? have_number : want == have;
}

}  // namespace

Status CheckTableFile(FileSystem* fs, const std::string& path, const TableLayout& layout) {
  std::unique_ptr<DbfTable> table;
  KPR_RETURN_IF_ERROR(DbfTable::Open(fs, path, /*writable=*/false, &table));
  if (!table->damage().empty()) return Status::Corruption(table->damage());
  for (const DbfField& want : layout.fields) {
    const DbfField* have = nullptr;
    for (const DbfField& f : table->fields()) {
      if (EqualNoCase(f.name, want.name)) have = &f;
    }
    if (have == nullptr) {
      return Status::Corruption(path + ": not a " + layout.name + " table (no field " + want.name +
                                ")");
    }
    if (!SameKind(want.type, have->type)) {
      return Status::Corruption(path + ": field " + want.name + " has type " + have->type +
                                ", not " + want.type);
    }
  }
  // Every record is read once, so a file cut short or with holes is found
  // before it replaces a good table.
  return table->Scan([](uint32_t, const char*) { return true; });
}

}  // namespace kpr
