/*
 * Checks a table file that is about to replace one of the data tables, opening it for reading
 * only. CheckTableFile rejects a damaged header and then looks up each layout field by name in the
 * file, checking its kind and shape. It then reads every record, checking its deletion mark and
 * the text of each matched field. CheckTableCopy compares a copy just made with its source by byte
 * size, record count and header soundness. TableFields gives a file's fields, which a caller can
 * pass to CheckTableFile as in_place.
 */
#include "data/table_file_check.h"

#include <memory>

#include "engine/dbf_table.h"
#include "engine/dbf_value.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

bool Number(char type) { return type == 'N' || type == 'F'; }

// Numbers may be stored as N or F; everything else must match.
bool SameKind(char want, char have) { return Number(want) ? Number(have) : want == have; }

// Width must match for every type, and decimals only for numbers: a C 20 field matches C 20
// whatever its decimals, but an N 10,2 field does not match N 10,0.
bool SameShape(const DbfField& want, const DbfField& have) {
  return SameKind(want.type, have.type) && want.width == have.width &&
         (!Number(want.type) || want.decimals == have.decimals);
}

const DbfField* Named(const std::vector<DbfField>& fields, const std::string& name) {
  for (const DbfField& f : fields) {
    if (EqualNoCase(f.name, name)) return &f;
  }
  return nullptr;
}

// Gives the shape as messages show it, such as "N 10,2" for a number or "C 30" for anything else.
std::string Shape(const DbfField& f) {
  std::string s = std::string(1, f.type) + " " + std::to_string(f.width);
  if (Number(f.type)) s += "," + std::to_string(f.decimals);
  return s;
}

}  // namespace

std::vector<DbfField> TableFields(FileSystem* fs, const std::string& path) {
  std::unique_ptr<DbfTable> table;
  if (!DbfTable::Open(fs, path, /*writable=*/false, &table).ok()) return {};
  return table->fields();
}

Status CheckTableFile(FileSystem* fs, const std::string& path, const TableLayout& layout,
                      const std::vector<DbfField>* in_place) {
  std::unique_ptr<DbfTable> table;
  KPR_RETURN_IF_ERROR(DbfTable::Open(fs, path, /*writable=*/false, &table));
  if (!table->damage().empty()) return Status::Corruption(table->damage());
  // A warning fails the check as well, unless uncounted_record() is set, which is the one case
  // allowed to pass with a warning.
  if (!table->warning().empty() && !table->uncounted_record()) {
    return Status::Corruption(table->warning());
  }
  KPR_RETURN_IF_ERROR(table->CheckRecordLength());
  std::vector<std::pair<const DbfField*, const char*>> checked;  // with the layout's name
  for (const DbfField& want : layout.fields) {
    const DbfField* have = Named(table->fields(), want.name);
    if (have == nullptr) {
      return Status::Corruption(path + ": not a " + layout.name + " table (no field " + want.name +
                                ")");
    }
    if (!SameKind(want.type, have->type)) {
      return Status::Corruption(path + ": field " + want.name + " has type " + have->type +
                                ", not " + want.type);
    }
    const DbfField* other = in_place != nullptr ? Named(*in_place, want.name) : nullptr;
    // A field laid out otherwise still passes when it matches the same-named field of in_place, so
    // a backup of a table with a non-standard layout can be restored over that table.
    if (!SameShape(want, *have) && (other == nullptr || !SameShape(*other, *have))) {
      return Status::Corruption(path + ": field " + want.name + " is " + Shape(*have) + " where " +
                                layout.name + ".dbf has " + Shape(want) + " (not a backup of " +
                                layout.name + ".dbf)");
    }
    // The layout's spelling of the name is kept for messages, since the file's spelling may differ
    // in case.
    checked.push_back({have, want.name.c_str()});
  }
  // Every record is read once, so a file cut short or with holes, or one
  // holding bytes no field can hold, is found before it replaces a good
  // table.
  Status bad;
  KPR_RETURN_IF_ERROR(table->Scan([&](uint32_t recno, const char* rec) {
    const std::string where = path + " record " + std::to_string(recno);
    // Every record starts with a deletion mark, a space or '*'; any other byte there means the
    // record boundaries are off.
    if (rec[0] != ' ' && rec[0] != '*') {
      bad = Status::Corruption(where + ": no deletion mark (the record length or the layout is "
                                       "not what the header says)");
      return false;
    }
    for (const auto& [f, name] : checked) {
      const std::string fault = FieldTextFault(f->type, std::string_view(rec + f->offset, f->width));
      if (!fault.empty()) {
        bad = Status::Corruption(where + ": field " + name + ": " + fault);
        return false;
      }
    }
    return true;
  }));
  return bad;
}

Status CheckTableCopy(FileSystem* fs, const std::string& copy, const std::string& original) {
  struct Seen {
    uint64_t size = 0;
    uint32_t count = 0;
    bool whole = false;
  };
  // The size comes from the file itself; the record count and whether the header is whole come
  // only when it opens as a table, and stay 0 and false otherwise.
  auto look = [fs](const std::string& path, Seen* seen) -> Status {
    std::unique_ptr<File> f;
    KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
    KPR_RETURN_IF_ERROR(f->Size(&seen->size));
    std::unique_ptr<DbfTable> table;
    if (DbfTable::Open(fs, path, /*writable=*/false, &table).ok()) {
      seen->count = table->record_count();
      seen->whole = table->damage().empty();
    }
    return Status::OK();
  };
  Seen from, to;
  KPR_RETURN_IF_ERROR(look(original, &from));
  KPR_RETURN_IF_ERROR(look(copy, &to));
  // For example, an original of 10,240 bytes against a copy of 8,192 bytes fails on size alone; a
  // damaged original does not require its copy to be whole.
  if (to.size != from.size || to.count != from.count || (from.whole && !to.whole)) {
    return Status::Corruption(original + ": its copy " + copy + " is not the same (" +
                              std::to_string(to.size) + " bytes and " + std::to_string(to.count) +
                              " records where the original has " + std::to_string(from.size) +
                              " and " + std::to_string(from.count) + "); nothing was copied");
  }
  return Status::OK();
}

}  // namespace kpr
