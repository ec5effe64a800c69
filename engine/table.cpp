#include "engine/table.h"

#include <cstdint>
#include <ostream>

#include "engine/codepage.h"
#include "engine/name_match.h"

namespace kpr {

Positioned::Positioned(Status failure) : result_(Table::kEndOfFile), status_(std::move(failure)) {}

std::ostream& operator<<(std::ostream& out, const Positioned& p) {
  if (!p.ok()) return out << "failed: " << p.status().message();
  return out << p.result();
}

Table::Table(const TableContext& context, std::string name)
    : context_(context), name_(std::move(name)) {}

Status Table::Open(const TableContext& context, const std::string& path, std::string name,
                   bool writable, bool open_group, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> table(new Table(context, std::move(name)));
  KPR_RETURN_IF_ERROR(table->OpenFile(path, writable));
  if (!table->dbf_->warning().empty()) table->AddNote(table->dbf_->warning());
  if (open_group) {
    Status s = table->OpenGroup();
    if (!s.ok()) {
      table->index_problem_ = s.message();
      table->AddNote(s.message());
    }
  }
  *out = std::move(table);
  return Status::OK();
}

void Table::AddNote(std::string note) {
  if (context_.notes != nullptr) context_.notes->push_back(std::move(note));
}

Table::~Table() = default;

std::string Table::file_name() const { return BaseName(path()); }

int Table::FieldIndex(std::string_view name) const {
  const auto& f = fields();
  for (size_t i = 0; i < f.size(); ++i) {
    if (EqualNoCase(f[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

Tag* Table::FindTag(std::string_view name) {
  for (auto& t : tags_) {
    if (EqualNoCase(t->def.name, name)) return t.get();
  }
  return nullptr;
}

void Table::SelectTag(Tag* tag) {
  order_ = tag;
  pos_valid_ = false;
}

Positioned Table::Fail(const Status& s) {
  SetEof();
  return s;
}

void Table::SetEof() {
  eof_ = true;
  appending_ = false;
  recno_ = dbf_->record_count() + 1;
  record_.assign(dbf_->record_length(), ' ');
  original_ = record_;
  dirty_ = false;
  pos_valid_ = false;
}

Status Table::LoadRecord(uint32_t recno) {
  record_.resize(dbf_->record_length());
  KPR_RETURN_IF_ERROR(dbf_->Read(recno, record_.data()));
  original_ = record_;
  original_indexed_ = true;
  recno_ = recno;
  eof_ = false;
  bof_ = false;
  dirty_ = false;
  return Status::OK();
}

std::string Table::TagKey(const Tag& tag, const std::string& record) const {
  std::string key;
  tag.expression.Evaluate(record.data(), &key);
  return key;
}

bool Table::InTag(const Tag& tag, const std::string& record) const {
  return !(tag.skip_deleted && record[0] == '*');
}

// Marks the group file open for writing before the first change, so that a
// crash at any later point leaves the tags marked untrusted.
Status Table::BeginWrite() {
  if (writing_) return Status::OK();
  if (!dbf_->writable()) return Status::IOError(file_name() + ": the table is open for reading only");
  if (!group_path_.empty()) {
    GroupFile g = group_;
    g.open_for_writing = true;
    KPR_RETURN_IF_ERROR(g.Write(context_.fs, group_path_));
    group_.open_for_writing = true;
  }
  writing_ = true;
  return Status::OK();
}

Status Table::Commit() {
  if (!dirty_ || eof_) return Status::OK();
  Status s = BeginWrite();
  if (appending_) {
    uint32_t recno = 0;
    if (s.ok()) s = dbf_->Append(record_.data(), &recno);
    appending_ = false;
    if (!s.ok()) {
      // Not counted, so not in the table: nothing is current.
      failed_ = true;
      SetEof();
      return s;
    }
    recno_ = recno;
  } else if (s.ok()) {
    s = dbf_->Write(recno_, record_.data());
  }
  if (!s.ok()) {
    failed_ = true;
    // The file may or may not hold the change: show what it holds.
    dirty_ = false;
    if (LoadRecord(recno_).ok()) original_indexed_ = false;
    return s;
  }
  for (auto& tag : tags_) {
    if (!tag->index) continue;  // failed to rebuild: untrusted until the next open
    const bool was_in = original_indexed_ && InTag(*tag, original_);
    const bool now_in = InTag(*tag, record_);
    const std::string old_key = TagKey(*tag, original_);
    const std::string new_key = TagKey(*tag, record_);
    if (was_in && now_in && old_key == new_key) continue;
    if (was_in) s = tag->index->Remove(old_key, recno_);
    if (s.ok() && now_in) s = tag->index->Insert(new_key, recno_);
    // The record is written, so a rebuilt index holds its new key.
    if (!s.ok() && RepairTag(tag.get(), s)) s = Status::OK();
    if (!s.ok()) {
      failed_ = true;
      return s;
    }
    if (tag.get() == order_) pos_valid_ = false;
  }
  original_ = record_;
  original_indexed_ = true;
  dirty_ = false;
  return Status::OK();
}

Status Table::Flush() { return Commit(); }

void Table::RestoreImage(const std::string& image) {
  if (eof_ || image.size() != record_.size()) return;
  record_ = image;
  // A fresh append still has to get its keys into the tags.
  dirty_ = record_ != original_ || !original_indexed_;
}

Positioned Table::PositionAt(const NtxPosition& pos) {
  if (!pos.valid) {
    SetEof();
    return kEndOfFile;
  }
  Status s = LoadRecord(pos.recno);
  if (!s.ok()) return Fail(s);
  pos_ = pos;
  pos_valid_ = true;
  return kOnRecord;
}

// The selected tag's index, when it could not be rebuilt, is gone until the
// table is opened again (which rebuilds it).
Status Table::OrderUsable() const {
  if (order_ == nullptr || order_->index) return Status::OK();
  return Status::IOError(file_name() + ": index tag " + order_->def.name +
                         " is unusable after a failed rebuild; open the table again");
}

Positioned Table::Top() { return GoToEnd(/*first=*/true); }
Positioned Table::Bottom() { return GoToEnd(/*first=*/false); }

// The first or the last record in the current order.
Positioned Table::GoToEnd(bool first) {
  Status s = Commit();
  if (!s.ok()) return Fail(s);
  bof_ = false;
  if (order_ == nullptr) {
    if (dbf_->record_count() == 0) {
      SetEof();
      return kEndOfFile;
    }
    s = LoadRecord(first ? 1 : dbf_->record_count());
    return s.ok() ? kOnRecord : Fail(s);
  }
  if (s = OrderUsable(); !s.ok()) return Fail(s);
  NtxPosition pos;
  s = first ? order_->index->First(&pos) : order_->index->Last(&pos);
  if (s.ok()) s = CheckPosition(pos);
  if (!s.ok() && RepairTag(order_, s)) return GoToEnd(first);
  return s.ok() ? PositionAt(pos) : Fail(s);
}

// An index item must name a record of the table; one past the end means
// the index is out of step, which is its fault, not the table's.
Status Table::CheckPosition(const NtxPosition& pos) const {
  if (!pos.valid || (pos.recno >= 1 && pos.recno <= dbf_->record_count())) return Status::OK();
  return Status::Corruption(order_->path + ": names record " + std::to_string(pos.recno) +
                            ", which " + file_name() + " does not hold");
}

// An index that fails while in use (a damaged page whose file stamp still
// matched) is rebuilt from the table, once per open and only when the table
// may be written; the note names the index that failed. False: the failure
// stands and the caller reports it.
bool Table::RepairTag(Tag* tag, const Status& failure) {
  if (tag == nullptr || !tag->index || tag->repaired || !failure.IsCorruption() ||
      !dbf_->writable()) {
    return false;
  }
  tag->repaired = true;
  Status s = BeginWrite();
  if (s.ok()) s = BuildTags({tag});
  if (!s.ok()) {
    AddNote(failure.message() + "; rebuilding it failed: " + s.message());
    return false;
  }
  AddNote(failure.message() + "; " + BaseName(tag->path) + " was rebuilt from " + file_name());
  return true;
}

Positioned Table::Go(uint32_t recno) {
  Status s = Commit();
  if (!s.ok()) return Fail(s);
  pos_valid_ = false;
  bof_ = false;
  if (recno < 1 || recno > dbf_->record_count()) {
    SetEof();
    return kEndOfFile;
  }
  s = LoadRecord(recno);
  return s.ok() ? kOnRecord : Fail(s);
}

// Brings pos_ to the current record's place in the selected tag. A record
// that is not in the tag (marked deleted) gets the place of the first item
// after its key; pos_ then already stands on the "next" item.
Status Table::SyncPosition() {
  if (pos_valid_) return Status::OK();
  const std::string key = TagKey(*order_, record_);
  KPR_RETURN_IF_ERROR(order_->index->Seek(key, recno_, &pos_));
  pos_valid_ = true;
  return Status::OK();
}

Status Table::OrderedRecNos(std::vector<uint32_t>* out) {
  return KeyRangeRecNos("", "", SIZE_MAX, out, nullptr);
}

Status Table::KeyRangeRecNos(std::string_view low, std::string_view high, size_t limit,
                             std::vector<uint32_t>* out, bool* more) {
  out->clear();
  if (more != nullptr) *more = false;
  Status s = Commit();
  if (s.ok() && order_ == nullptr) {
    s = Status::InvalidArgument(file_name() + ": no index tag selected");
  }
  if (s.ok()) s = OrderUsable();
  if (s.ok() && high.size() > order_->index->key_size()) {
    s = Status::InvalidArgument(order_->path + ": search key longer than the index key");
  }
  NtxPosition pos;
  if (s.ok()) s = order_->index->Seek(low, 0, &pos);
  while (s.ok() && pos.valid && std::string_view(pos.key).substr(0, high.size()) <= high) {
    s = CheckPosition(pos);
    if (!s.ok()) break;
    if (out->size() == limit) {
      if (more != nullptr) *more = true;
      break;
    }
    out->push_back(pos.recno);
    s = order_->index->Next(&pos);
  }
  if (!s.ok() && RepairTag(order_, s)) return KeyRangeRecNos(low, high, limit, out, more);
  return s;
}

Status Table::ReadListed(const std::vector<uint32_t>& recnos,
                         const std::function<bool(uint32_t, const char*)>& fn) {
  KPR_RETURN_IF_ERROR(Commit());
  return dbf_->ReadListed(recnos, fn);
}

Status Table::ScanRecords(const std::function<bool(uint32_t, const char*)>& fn) {
  KPR_RETURN_IF_ERROR(Commit());
  return dbf_->Scan(fn);
}

Positioned Table::Skip(long n) {
  const long wanted = n;
  Status s = Commit();
  if (!s.ok()) return Fail(s);
  if (n == 0) return eof_ ? kEndOfFile : kOnRecord;
  if (order_ == nullptr) {
    const int64_t target = static_cast<int64_t>(eof_ ? dbf_->record_count() + 1 : recno_) + n;
    bof_ = false;
    if (target > static_cast<int64_t>(dbf_->record_count())) {
      SetEof();
      return kEndOfFile;
    }
    if (target < 1) {
      if (dbf_->record_count() == 0) {
        SetEof();
        return kEndOfFile;
      }
      s = LoadRecord(1);
      bof_ = true;
      return s.ok() ? kEndOfFile : Fail(s);
    }
    s = LoadRecord(static_cast<uint32_t>(target));
    return s.ok() ? kOnRecord : Fail(s);
  }

  if (s = OrderUsable(); !s.ok()) return Fail(s);
  NtxPosition pos;
  if (eof_) {
    if (n > 0) return kEndOfFile;
    s = order_->index->Last(&pos);
    ++n;
  } else {
    s = SyncPosition();
    pos = pos_;
    // A current record outside the tag already stands on its successor.
    if (s.ok() && n > 0 && pos.valid && pos.recno != recno_) --n;
  }
  while (s.ok() && n > 0 && pos.valid) {
    s = order_->index->Next(&pos);
    --n;
  }
  bool before_first = false;
  while (s.ok() && n < 0) {
    if (pos.valid) {
      s = order_->index->Prev(&pos);
    } else {
      s = order_->index->Last(&pos);
    }
    ++n;
    if (s.ok() && !pos.valid) {
      s = order_->index->First(&pos);
      before_first = true;
      break;
    }
  }
  if (s.ok()) s = CheckPosition(pos);
  // The current record is still the one we started from: try again on the
  // rebuilt index.
  if (!s.ok() && RepairTag(order_, s)) return Skip(wanted);
  if (!s.ok()) return Fail(s);
  if (before_first) {
    Positioned r = PositionAt(pos);
    bof_ = true;
    return r.ok() ? Positioned(kEndOfFile) : r;
  }
  bof_ = false;
  return PositionAt(pos);
}

Positioned Table::Seek(std::string_view key) {
  Status s = Commit();
  if (!s.ok()) return Fail(s);
  bof_ = false;
  if (order_ == nullptr) {
    return Fail(Status::InvalidArgument(file_name() + ": seek needs a selected index tag"));
  }
  if (s = OrderUsable(); !s.ok()) return Fail(s);
  std::string raw = Utf8ToCp1252(key);
  if (raw.size() > order_->index->key_size()) raw.resize(order_->index->key_size());
  NtxPosition pos;
  s = order_->index->Seek(raw, 0, &pos);
  if (s.ok()) s = CheckPosition(pos);
  if (!s.ok() && RepairTag(order_, s)) return Seek(key);
  if (!s.ok()) return Fail(s);
  Positioned r = PositionAt(pos);
  if (!(r == kOnRecord)) return r;
  return pos.key.compare(0, raw.size(), raw) == 0 ? kOnRecord : kNotExact;
}

Status Table::Delete() {
  if (eof_) return Status::InvalidArgument(file_name() + ": no current record to delete");
  record_[0] = '*';
  dirty_ = true;
  return Status::OK();
}

Status Table::Recall() {
  if (eof_) return Status::InvalidArgument(file_name() + ": no current record");
  record_[0] = ' ';
  dirty_ = true;
  return Status::OK();
}

Status Table::AppendBlank() {
  KPR_RETURN_IF_ERROR(Commit());
  if (!dbf_->damage().empty()) return Status::Corruption(dbf_->damage() + " (nothing was written)");
  if (!dbf_->writable()) return Status::IOError(dbf_->path() + ": the table is open for reading only");
  if (dbf_->record_count() == UINT32_MAX) return Status::IOError(dbf_->path() + ": table is full");
  KPR_RETURN_IF_ERROR(BeginWrite());
  recno_ = dbf_->record_count() + 1;
  record_.assign(dbf_->record_length(), ' ');
  original_ = record_;
  original_indexed_ = false;
  appending_ = true;
  eof_ = false;
  bof_ = false;
  dirty_ = true;  // appended, and its keys put into the tags, when committed
  pos_valid_ = false;
  return Status::OK();
}

Status Table::Refresh() {
  KPR_RETURN_IF_ERROR(Commit());
  KPR_RETURN_IF_ERROR(dbf_->Refresh());
  pos_valid_ = false;
  if (eof_ || recno_ > dbf_->record_count()) {
    SetEof();
    return Status::OK();
  }
  return LoadRecord(recno_);
}

}  // namespace kpr
