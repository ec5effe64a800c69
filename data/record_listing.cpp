/*
 * Lists one table's records as text, through an engine opened only for the walk, so the store's
 * own tables stay untouched. Walk opens the table read only, reports the opening notes, selects
 * the tag if one is given, sends the field names, then each record from Top, by Skip(1), until end
 * of file.
 */
#include "data/record_listing.h"

#include "data/data_store.h"
#include "engine/engine.h"

namespace kpr {
namespace {

Status Walk(Engine& engine, const std::string& name, const std::string& tag,
            const RecordVisitor& visit) {
  OpenOptions read_only;
  read_only.read_only = true;
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(engine.Open(name, &t, read_only));
  visit.opened(engine.notes());
  if (!tag.empty()) {
    Tag* g = t->FindTag(tag);
    // With no such tag, a noted index problem makes it Corruption; without one it is simply an
    // unknown tag.
    if (g == nullptr && !t->index_problem().empty()) {
      return Status::Corruption(t->file_name() + ": index tag " + tag +
                                " cannot be used: " + t->index_problem());
    }
    if (g == nullptr) {
      return Status::InvalidArgument(t->file_name() + ": no index tag named " + tag);
    }
    t->SelectTag(g);
  }
  std::vector<std::string> names;
  for (const auto& f : t->fields()) names.push_back(f.name);
  visit.fields(names);
  // Reused for every record, so visit.record sees new contents each call.
  std::vector<std::string> texts(names.size());
  for (Positioned p = t->Top();; p = t->Skip(1)) {
    KPR_RETURN_IF_ERROR(p.status());
    if (p.result() == Table::kEndOfFile) break;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = t->Text(static_cast<int>(i));
    visit.record(t->RecNo(), t->Deleted(), texts);
  }
  return Status::OK();
}

}  // namespace

Status VisitRecords(DataStore& store, const std::string& name, const std::string& tag,
                    const RecordVisitor& visit) {
  // An engine of its own: the store's tables and settings stay as they are.
  Engine engine(store.directory(), store.fs());
  Status s = Walk(engine, name, tag, visit);
  // The engine is closed even after a failed walk, whose failure outranks the close's.
  const Status closed = engine.CloseAll();
  return s.ok() ? closed : s;
}

}  // namespace kpr
