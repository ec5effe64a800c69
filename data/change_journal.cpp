// The journal of a change as it is made: the before-images remembered,
// sealed (written, synced and renamed into place) before the first table
// write, the hashes of what the change wrote, and the trailer Finish adds.
// The file's layout is described in journal_file.h, the rollback and undo
// in journal_rollback.cpp.
#include "data/change_journal.h"

#include <algorithm>
#include <exception>

#include "data/data_store.h"
#include "data/store_access.h"
#include "data/journal_file.h"
#include "data/journal_rollback.h"
#include "data/table_names.h"
#include "engine/engine.h"
#include "engine/table.h"
#include "text/clock.h"

namespace kpr {

using namespace journal;

// Holds the state of one change: the contents to write, the stage, the journal file once it is
// sealed, and where the trailer starts. The stage moves from kRemembering to kSealed, then to
// kFinished or kRolledBack.
struct ChangeJournal::Impl {
  Impl(DataStore& s, QString n) : store(s) { contents.name = std::move(n); }
  enum class Stage { kRemembering, kSealed, kFinished, kRolledBack };

  // Tables are matched by name with a linear search.
  JournalTable* Find(Table* t) {
    for (auto& jt : contents.tables) {
      if (jt.name == t->name()) return &jt;
    }
    return nullptr;
  }

  // The first sight of a table fixes its record length and count_before. seen has a slot 0 so it
  // can be indexed by record number. A later push_back can invalidate a pointer returned earlier,
  // so callers use it at once.
  JournalTable* Entry(Table* t) {
    if (JournalTable* jt = Find(t)) return jt;
    JournalTable jt;
    jt.name = t->name();
    jt.record_length = t->dbf()->record_length();
    jt.count_before = t->RecCount();
    jt.seen.assign(static_cast<size_t>(jt.count_before) + 1, false);
    contents.tables.push_back(std::move(jt));
    return &contents.tables.back();
  }

  Status Add(Table* t, uint32_t recno, const char* bytes) {
    if (stage != Stage::kRemembering) {
      return Status::InvalidArgument("change journal: a record remembered after sealing");
    }
    JournalTable* jt = Entry(t);
    // Only records that existed before the change have before-images; with count_before 10, record
    // 11 is refused.
    if (recno < 1 || recno > jt->count_before) {
      return Status::InvalidArgument(t->file_name() + ": no record " + std::to_string(recno) +
                                     " to remember");
    }
    // Remembering a record twice keeps the first image, the one from before the change.
    if (jt->seen[recno]) return Status::OK();
    jt->seen[recno] = true;
    jt->recnos.push_back(recno);
    jt->images.append(bytes, jt->record_length);
    return Status::OK();
  }

  DataStore& store;
  Contents contents;
  Stage stage = Stage::kRemembering;
  std::unique_ptr<File> file;  // the sealed journal
  uint64_t trailer_offset = 0;
};

ChangeJournal::ChangeJournal(DataStore& store, QString name)
    : impl_(std::make_unique<Impl>(store, std::move(name))) {}

ChangeJournal::~ChangeJournal() {
  if (impl_->stage != Impl::Stage::kSealed) return;
  StoreAccess::journal_marks(impl_->store).writing = false;
  // On the program's fatal end the next start rolls the change back.
  if (std::uncaught_exceptions() > 0) return;
  Contents c = impl_->contents;
  impl_->file.reset();
  (void)impl_->store.CloseEvery();  // the records are put back whatever it wrote
  // A failure leaves the journal, and the next start rolls the change back.
  (void)PutBackAndRetire(impl_->store, c);
}

Status ChangeJournal::Remember(RecordTable& table) {
  Table* t = table.table_;
  // At end of file there is no current record.
  if (t->Eof()) return Status::InvalidArgument(t->file_name() + ": no current record to remember");
  return impl_->Add(t, t->RecNo(), t->image().data());
}

Status ChangeJournal::Remember(RecordTable& table, const ScannedRecord& record) {
  return impl_->Add(table.table_, record.recno(), record.bytes());
}

void ChangeJournal::Reserve(RecordTable& table, size_t records) {
  // Once sealed, reserving does nothing.
  if (impl_->stage != Impl::Stage::kRemembering) return;
  JournalTable* jt = impl_->Entry(table.table_);
  jt->recnos.reserve(records);
  jt->images.reserve(records * jt->record_length);
}

Status ChangeJournal::WillAppend(RecordTable& table) {
  if (impl_->stage != Impl::Stage::kRemembering) {
    return Status::InvalidArgument("change journal: a table noted after sealing");
  }
  // An entry with no remembered records lets appends to this table be counted and hashed by
  // Finish.
  impl_->Entry(table.table_);
  return Status::OK();
}

Status ChangeJournal::Write(RecordTable& table, const std::vector<uint32_t>& recnos,
                           std::string_view images) {
  return WriteAndAppend(table, recnos, images, {});
}

Status ChangeJournal::WriteAndAppend(RecordTable& table, const std::vector<uint32_t>& recnos,
                                    std::string_view images, std::string_view appended) {
  Impl& m = *impl_;
  Table* t = table.table_;
  if (m.stage != Impl::Stage::kSealed) {
    return Status::InvalidArgument("change journal: records written before sealing");
  }
  JournalTable* jt = m.Find(t);
  const size_t len = t->dbf()->record_length();
  // No entry and no records to overwrite means a pure append to a table that was never noted.
  if (jt == nullptr && recnos.empty()) {
    return Status::InvalidArgument(t->file_name() + ": appended to without WillAppend");
  }
  if (jt == nullptr || images.size() != recnos.size() * len) {
    return Status::InvalidArgument(t->file_name() + ": records written that were not remembered");
  }
  // On the first write, after and known get one slot per remembered record, and the order of
  // recnos is checked. For unsorted recnos, slot maps a record number to its place, with
  // UINT32_MAX for a record not remembered.
  if (jt->known.empty()) {
    jt->after.assign(jt->recnos.size(), 0);
    jt->known.assign(jt->recnos.size(), false);
    jt->in_order = InRecordOrder(*jt);
    if (!jt->in_order) {
      jt->slot.assign(static_cast<size_t>(jt->count_before) + 1, UINT32_MAX);
      for (size_t k = 0; k < jt->recnos.size(); ++k) jt->slot[jt->recnos[k]] = static_cast<uint32_t>(k);
    }
  }
  // Each record's place among the remembered: in ordered recnos found
  // from where the last write ended (writes go front to back as a rule).
  // Every place is found before anything is written, then again as the
  // hashes are kept (finding costs less than a list of them would).
  const bool ordered = jt->in_order;
  // Example with recnos {3,7,9} and cursor 1: r=7 matches at once; r=3 is below recnos[1], so the
  // search restarts at 0; r=9 is found by lower_bound from 1, giving 2.
  auto place = [&](uint32_t r, size_t* cursor) -> size_t {
    if (!ordered) return r <= jt->count_before ? jt->slot[r] : UINT32_MAX;
    size_t c = *cursor;
    if (c >= jt->recnos.size() || jt->recnos[c] > r) c = 0;
    if (jt->recnos[c] != r) {
      c = static_cast<size_t>(std::lower_bound(jt->recnos.begin() + static_cast<ptrdiff_t>(c),
                                               jt->recnos.end(), r) -
                              jt->recnos.begin());
    }
    if (c >= jt->recnos.size() || jt->recnos[c] != r) return UINT32_MAX;
    *cursor = c + 1;
    return c;
  };
  // The check pass uses a local cursor, so only the pass after a successful write moves
  // jt->cursor.
  size_t cursor = jt->cursor;
  for (uint32_t r : recnos) {
    if (place(r, &cursor) == UINT32_MAX) {
      return Status::InvalidArgument(t->file_name() + " record " + std::to_string(r) +
                                     " was not remembered before it was written");
    }
  }
  uint32_t first = 0;
  KPR_RETURN_IF_ERROR(t->WriteAndAppendRecords(recnos, images, appended, &first));
  for (size_t i = 0; i < recnos.size(); ++i) {
    // A record whose first byte is '*' is written as deleted, and the store is told that this
    // table has one.
    if (images[i * len] == '*') StoreAccess::MarkDeleted(m.store, t->name());
    const size_t k = place(recnos[i], &jt->cursor);
    jt->after[k] = Hash(images.data() + i * len, len);
    jt->known[k] = true;
  }
  if (appended.empty()) return Status::OK();
  // Hashes stand only for records that follow each other from the count
  // before the change; otherwise Finish reads them.
  if (first != jt->count_before + 1 + jt->appended.size()) jt->appended_known = false;
  for (size_t i = 0; i < appended.size() / len; ++i) {
    jt->appended.push_back(Hash(appended.data() + i * len, len));
  }
  return Status::OK();
}

Status ChangeJournal::Rewrite(RecordTable& table, const std::function<void(char* record)>& change) {
  JournalTable* jt = impl_->Find(table.table_);
  if (jt == nullptr || jt->recnos.empty()) return Status::OK();
  const size_t len = jt->record_length;
  std::vector<size_t> order;
  if (!InRecordOrder(*jt)) order = ByRecno(*jt);
  // Each Write carries about kChunk bytes, and at least one record even when a record is longer.
  const size_t per_piece = std::max<size_t>(1, kChunk / len);
  std::vector<uint32_t> recnos;
  recnos.reserve(std::min(per_piece, jt->recnos.size()));
  LargeBuffer piece;
  for (size_t first = 0; first < jt->recnos.size(); first += per_piece) {
    const size_t last = std::min(first + per_piece, jt->recnos.size());
    recnos.clear();
    piece.clear();
    for (size_t i = first; i < last; ++i) {
      // Unsorted recnos are taken through the ByRecno order, so the pieces are written front to
      // back.
      const size_t k = order.empty() ? i : order[i];
      recnos.push_back(jt->recnos[k]);
      piece.append(jt->images.data() + k * len, len);
      // change edits the copy in the piece, so the remembered before-image stays as it was.
      change(piece.data() + piece.size() - len);
    }
    // Write fails before sealing, so Rewrite only works after Seal.
    KPR_RETURN_IF_ERROR(Write(table, recnos, piece));
  }
  return Status::OK();
}

Status ChangeJournal::Append(RecordTable& table, std::string_view images) {
  return WriteAndAppend(table, {}, {}, images);
}

long ChangeJournal::remembered() const {
  long n = 0;
  for (const auto& jt : impl_->contents.tables) n += static_cast<long>(jt.recnos.size());
  return n;
}

Status ChangeJournal::Seal() {
  Impl& m = *impl_;
  if (m.stage != Impl::Stage::kRemembering) return Status::InvalidArgument("change journal sealed twice");
  FileSystem* fs = m.store.fs();
  const std::string path = JournalPath(m.store);
  {
    // A change that did not finish must be rolled back before another.
    Contents old;
    // An existing journal whose state is not finished blocks this seal; a read that fails does
    // not.
    Status s = ReadContents(fs, path, /*whole=*/false, &old);
    if (s.ok() && old.state != kFinished) {
      return Status::InvalidArgument(path + ": an unfinished " + old.name.toStdString() +
                                     " must be rolled back first (start the program, or kprdata "
                                     "check --repair)");
    }
  }
  Contents& c = m.contents;
  c.started = Clock::Now().toMSecsSinceEpoch();
  c.images = static_cast<uint64_t>(remembered());
  // The journal is built under a temporary name and renamed only once it is whole and synced, so
  // the journal path never holds a partial file.
  const std::string temp = JoinPath(m.store.directory(), kTempName);
  std::unique_ptr<File> file;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, temp, &file));
  // The body starts past the header's room, and the header is written last, carrying the body's
  // length and hash.
  ChunkWriter body(file.get(), kHeaderSize);
  // Each section is bracketed by Mark and Check: the change name, each table's header, and each
  // remembered record.
  body.Mark();
  body.Text(c.name.toStdString());
  body.Check();
  for (const auto& jt : c.tables) {
    body.Mark();
    body.Text(jt.name);
    body.U32(jt.record_length);
    body.U32(jt.count_before);
    body.U32(static_cast<uint32_t>(jt.recnos.size()));
    body.Check();
    for (size_t k = 0; k < jt.recnos.size(); ++k) {
      body.Mark();
      body.U32(jt.recnos[k]);
      body.Put(jt.images.data() + k * jt.record_length, jt.record_length);
      body.Check();
    }
  }
  Status s = body.Finish();
  if (s.ok()) {
    char h[kHeaderSize] = {};
    std::copy(kMagic, kMagic + 8, h);
    // The state byte is kWriting for now; Finish later overwrites only this byte with kFinished.
    h[8] = kWriting;
    EncodeFixed32(h + 12, static_cast<uint32_t>(c.tables.size()));
    EncodeFixed64(h + 16, c.images);
    EncodeFixed64(h + 24, body.length());
    EncodeFixed64(h + 32, body.hash());
    EncodeFixed64(h + 40, static_cast<uint64_t>(c.started));
    s = file->Write(0, h, kHeaderSize);
  }
  if (s.ok()) s = file->Sync();
  if (s.ok()) s = fs->Rename(temp, path);
  if (!s.ok()) {
    file.reset();
    (void)fs->Remove(temp);  // best effort: the failure to tell is s
    return s;
  }
  MoveGeneration();
  // From here the change may write: the journal is in place (the directory
  // sync only makes its name durable sooner).
  m.file = std::move(file);
  // The trailer goes directly after the body.
  m.trailer_offset = kHeaderSize + body.length();
  m.stage = Impl::Stage::kSealed;
  StoreAccess::journal_marks(m.store).writing = true;
  return fs->SyncDir(m.store.directory());
}

Status ChangeJournal::Finish() {
  Impl& m = *impl_;
  if (m.stage != Impl::Stage::kSealed) return Status::InvalidArgument("change journal not sealed");
  Contents& c = m.contents;
  c.appended = 0;
  for (auto& jt : c.tables) {
    // Each journaled table must still be open; its pending writes are flushed and synced so the
    // hashes match the disk.
    Table* t = StoreAccess::OpenedTable(m.store, jt.name);
    if (t == nullptr) return Status::InvalidArgument(jt.name + ": closed before the change finished");
    KPR_RETURN_IF_ERROR(t->Flush());
    KPR_RETURN_IF_ERROR(t->dbf()->Sync());
    jt.count_after = t->RecCount();
    // What Write and Append wrote is hashed already; anything else is
    // read, front to back.
    if (jt.known.empty()) {
      jt.after.assign(jt.recnos.size(), 0);
      jt.known.assign(jt.recnos.size(), false);
    }
    // Only records that Write did not hash are read, in record-number order.
    if (std::find(jt.known.begin(), jt.known.end(), false) != jt.known.end()) {
      for (size_t k : ByRecno(jt)) {
        if (jt.known[k]) continue;
        KPR_RETURN_IF_ERROR(GoTo(t, jt.recnos[k]));
        jt.after[k] = Hash(t->image());
      }
    }
    // This leaves exactly one hash per remembered record; the appended records' hashes follow in
    // record order.
    jt.after.resize(jt.recnos.size());  // the appended records' hashes follow
    if (jt.count_after > jt.count_before) jt.after.reserve(jt.after.size() + jt.count_after - jt.count_before);
    // Kept hashes are used only when they cover exactly count_before+1..count_after; for example,
    // 10 to 12 needs two.
    const bool appended_known = jt.appended_known && jt.count_after >= jt.count_before &&
                                jt.appended.size() == jt.count_after - jt.count_before;
    for (uint32_t r = jt.count_before + 1; r <= jt.count_after; ++r) {
      if (appended_known) {
        jt.after.push_back(jt.appended[r - jt.count_before - 1]);
      } else {
        KPR_RETURN_IF_ERROR(GoTo(t, r));
        jt.after.push_back(Hash(t->image()));
      }
      ++c.appended;
    }
  }
  c.finished = Clock::Now().toMSecsSinceEpoch();
  ChunkWriter trailer(m.file.get(), m.trailer_offset);
  // The trailer holds the finish time, the appended count, each table's count_after, then every
  // hash table by table, with its own hash after it.
  trailer.U64(static_cast<uint64_t>(c.finished));
  trailer.U64(c.appended);
  for (const auto& jt : c.tables) trailer.U32(jt.count_after);
  for (const auto& jt : c.tables) {
    for (uint64_t h : jt.after) trailer.U64(h);
  }
  KPR_RETURN_IF_ERROR(trailer.Finish());
  char sum[8];
  EncodeFixed64(sum, trailer.hash());
  KPR_RETURN_IF_ERROR(m.file->Write(m.trailer_offset + trailer.length(), sum, 8));
  KPR_RETURN_IF_ERROR(m.file->Sync());
  const char state = kFinished;
  // The finished mark is written only after the trailer is synced, so it cannot reach the disk
  // before the trailer it covers.
  KPR_RETURN_IF_ERROR(m.file->Write(8, &state, 1));
  KPR_RETURN_IF_ERROR(m.file->Sync());
  m.file.reset();
  m.stage = Impl::Stage::kFinished;
  StoreAccess::journal_marks(m.store).writing = false;
  MoveGeneration();
  return Status::OK();
}

Status ChangeJournal::RollBack() {
  Impl& m = *impl_;
  // Outside the sealed stage, such as after Finish, nothing is rolled back.
  if (m.stage != Impl::Stage::kSealed) return Status::OK();
  DataStore& store = m.store;
  // The tables are put back on fresh handles (a table whose write failed
  // may not trust its own tags), then opened again as the caller had them.
  struct Reopen {
    const char* name;
    bool (DataStore::*open)();
  };
  static const Reopen kReopen[] = {{kSettingsTable, &DataStore::OpenSettings},
                                   {kFolderTable, &DataStore::OpenFolders},
                                   {kExpenseAccountTable, &DataStore::OpenExpenseAccounts},
                                   {kIncomeAccountTable, &DataStore::OpenIncomeAccounts},
                                   {kExpenseTable, &DataStore::OpenExpenses},
                                   {kIncomeTable, &DataStore::OpenIncomes}};
  std::vector<const Reopen*> reopen;
  // The tables open now are noted before CloseEvery, so the same set is opened again afterwards,
  // in kReopen order.
  for (const Reopen& r : kReopen) {
    if (StoreAccess::OpenedTable(store, r.name) != nullptr) reopen.push_back(&r);
  }
  m.file.reset();
  (void)store.CloseEvery();  // the records are put back whatever it wrote
  Status s = PutBackAndRetire(store, m.contents);
  // The stage is left sealed on no path, so the destructor never tries the rollback again.
  m.stage = Impl::Stage::kRolledBack;
  StoreAccess::journal_marks(store).writing = false;
  if (!s.ok()) {
    // The tables stay between; the journal stays for the next start.
    store.ExitOnFailure(Status::IOError("The change could not be rolled back (" + s.message() +
                                        "); it is rolled back when the program starts again"));
    return s;
  }
  // The results of reopening are not checked.
  for (const Reopen* r : reopen) (store.*(r->open))();
  return Status::OK();
}

}  // namespace kpr
