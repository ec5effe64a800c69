// Table: writing many records at once, with the tags brought up to date
// once at the end.
#include <cstring>

#include "engine/ntx_page.h"
#include "engine/table.h"

namespace kpr {

// The key changes of a batch, per open tag: the items to remove (the old
// keys) and to insert (the new ones).
class Table::KeyChanges {
 public:
  // records: how many the batch writes (room for a key of each, so the
  // lists do not grow piece by piece); appended: none has old keys.
  KeyChanges(const Table& table, size_t records, bool appended) : table_(table) {
    for (const auto& tag : table.tags_) {
      const auto size = static_cast<uint16_t>(tag->expression.key_size());
      removals_.emplace_back(size);
      insertions_.emplace_back(size);
      if (!appended) removals_.back().Reserve(records);
      insertions_.back().Reserve(records);
    }
  }

  // old: the bytes the tags hold for recno (nullptr for a fresh append).
  void Note(uint32_t recno, const char* old, const char* now) {
    const size_t len = table_.dbf_->record_length();
    if (old != nullptr && std::memcmp(old, now, len) == 0) return;
    for (size_t i = 0; i < table_.tags_.size(); ++i) {
      const Tag& tag = *table_.tags_[i];
      const bool was_in = old != nullptr && !(tag.skip_deleted && old[0] == '*');
      const bool now_in = !(tag.skip_deleted && now[0] == '*');
      old_key_.clear();
      new_key_.clear();
      if (was_in) tag.expression.Evaluate(old, &old_key_);
      if (now_in) tag.expression.Evaluate(now, &new_key_);
      if (was_in && now_in && old_key_ == new_key_) continue;
      if (was_in) removals_[i].Add(old_key_, recno);
      if (now_in) insertions_[i].Add(new_key_, recno);
    }
  }

  NtxKeyList& removals(size_t i) { return removals_[i]; }
  NtxKeyList& insertions(size_t i) { return insertions_[i]; }

 private:
  const Table& table_;
  std::vector<NtxKeyList> removals_, insertions_;
  std::string old_key_, new_key_;
};

namespace {

// A tag whose changed items exceed this share of the table is rebuilt: a
// rebuild reads the table once and writes the index in one pass, cheaper
// than that many walks down the tree.
constexpr uint64_t kRebuildShareDivisor = 2;

}  // namespace

// REQUIRES: the records are written.
Status Table::ApplyKeyChanges(KeyChanges& changes) {
  for (size_t i = 0; i < tags_.size(); ++i) {
    Tag* tag = tags_[i].get();
    NtxKeyList& out = changes.removals(i);
    NtxKeyList& in = changes.insertions(i);
    if (!tag->index || (out.size() == 0 && in.size() == 0)) continue;
    if (tag == order_) pos_valid_ = false;
    Status s;
    if ((out.size() + in.size()) * kRebuildShareDivisor > dbf_->record_count()) {
      s = BuildTags({tag});
    } else {
      // In key order, each walk down the tree finds the pages of the last
      // one in memory.
      // Removals and inserts together in key order: a page that loses
      // keys takes the new ones of its stretch before it is found too
      // thin, and one that gains them has room from the removals.
      out.Sort();
      in.Sort();
      size_t o = 0, n = 0;
      while (s.ok() && (o < out.size() || n < in.size())) {
        const bool remove =
            n == in.size() ||
            (o < out.size() && NtxCompare(out.key(o), out.recno(o), in.key(n), in.recno(n)) < 0);
        if (remove) {
          s = tag->index->Remove(out.key(o), out.recno(o));
          ++o;
        } else {
          s = tag->index->Insert(in.key(n), in.recno(n));
          ++n;
        }
      }
      // The records are written, so a rebuilt index holds their new keys.
      if (!s.ok() && RepairTag(tag, s)) s = Status::OK();
    }
    if (!s.ok()) {
      failed_ = true;
      return s;
    }
  }
  return Status::OK();
}

Status Table::WriteRecords(const std::vector<uint32_t>& recnos, std::string_view images) {
  uint32_t first = 0;
  return WriteAndAppendRecords(recnos, images, {}, &first);
}

Status Table::AppendRecords(std::string_view images, uint32_t* first) {
  return WriteAndAppendRecords({}, {}, images, first);
}

Status Table::WriteAndAppendRecords(const std::vector<uint32_t>& recnos, std::string_view images,
                                    std::string_view appended, uint32_t* first) {
  KPR_RETURN_IF_ERROR(Commit());
  const size_t len = dbf_->record_length();
  if (images.size() != recnos.size() * len) {
    return Status::InvalidArgument(file_name() + ": the records to write are not whole");
  }
  if (appended.size() % len != 0) {
    return Status::InvalidArgument(file_name() + ": the records to append are not whole");
  }
  const auto n = static_cast<uint32_t>(appended.size() / len);
  *first = dbf_->record_count() + 1;
  if (recnos.empty() && n == 0) return Status::OK();
  KPR_RETURN_IF_ERROR(BeginWrite());
  SetEof();
  KeyChanges changes(*this, recnos.size() + n, /*appended=*/recnos.empty());
  Status s = dbf_->WriteMany(recnos, images.data(), [&](size_t i, const char* old) {
    changes.Note(recnos[i], old, images.data() + i * len);
  });
  if (s.ok() && n > 0) s = dbf_->AppendMany(appended.data(), n, first);
  if (!s.ok()) {
    failed_ = true;
    return s;
  }
  SetEof();  // at the new end
  for (uint32_t i = 0; i < n; ++i) changes.Note(*first + i, nullptr, appended.data() + i * len);
  return ApplyKeyChanges(changes);
}

Status Table::Compose(std::string* image, const std::function<Status()>& assign) {
  KPR_RETURN_IF_ERROR(Commit());
  if (image->size() != dbf_->record_length()) {
    return Status::InvalidArgument(file_name() + ": a record to compose is not whole");
  }
  SetEof();
  // The image stands in for the current record (a phantom past the end,
  // which nothing can write) until assign returns or throws.
  struct Swap {
    Table* t;
    std::string* image;
    ~Swap() {
      t->record_.swap(*image);
      t->SetEof();
    }
  } swap{this, image};
  record_.swap(*image);
  eof_ = false;
  return assign();
}

}  // namespace kpr
