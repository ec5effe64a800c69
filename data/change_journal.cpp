// The journal file, little-endian (engine/coding.h):
//
//   offset  size  meaning
//   0       8     magic "KPRJNL1\n"
//   8       1     state: 'U' the change is writing, 'F' finished (it may be
//                 undone), 'R' an undo is putting the records back
//   9       3     zero
//   12      4     tables
//   16      8     before-images
//   24      8     body length: the bytes between this header and the trailer
//   32      8     checksum of the body (FNV-1a, 64 bits)
//   40      8     when the change began, ms since 1970 (UTC)
//   48            body:
//                   name: u32 length, UTF-8 bytes
//                   per table: u32 name length, name (as opened, "EXP5");
//                     u32 record length; u32 records before the change;
//                     u32 images; per image: u32 record number, the bytes
//                     of the record before the change
//   48 + body     trailer, written by Finish before the state becomes 'F':
//                   i64 when the change finished (ms); u64 records appended;
//                   per table: u32 records after the change;
//                   per table: per image, then per appended record, u64 hash
//                     of the record as the change left it;
//                   u64 checksum of the trailer before it
//
// The body is written under a temporary name, synced and renamed into place
// before the first table write, so a journal by its own name is whole. A
// rollback ('U') and an undo ('R') do the same thing, which may be done
// again after a crash: every before-image goes back, and every record past
// the count before the change is marked deleted (they are left for the
// next pack, so record numbers stay as the indexes know them).
#include "data/change_journal.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "data/data_store.h"
#include "engine/coding.h"
#include "engine/engine.h"
#include "engine/table.h"
#include "text/clock.h"

namespace kpr {
namespace {

constexpr char kMagic[8] = {'K', 'P', 'R', 'J', 'N', 'L', '1', '\n'};
constexpr size_t kHeaderSize = 48;
constexpr char kWriting = 'U';
constexpr char kFinished = 'F';
constexpr char kUndoing = 'R';
constexpr const char* kTempName = "KPRUNDO.TMP";
constexpr size_t kChunk = 1u << 20;

// Moves whenever this process writes, finishes or removes a journal, so a
// data store knows when to look for an undo again.
uint64_t g_generation = 1;

struct Fnv {
  uint64_t h = 0xcbf29ce484222325ULL;
  void Add(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(p[i]);
      h *= 0x100000001b3ULL;
    }
  }
};

uint64_t Hash(const std::string& bytes) {
  Fnv f;
  f.Add(bytes.data(), bytes.size());
  return f.h;
}

struct JournalTable {
  std::string name;
  uint32_t record_length = 0;
  uint32_t count_before = 0;
  uint32_t count_after = 0;
  std::vector<uint32_t> recnos;
  std::string images;            // before-images, in the order of recnos
  std::vector<uint64_t> after;   // hashes: images, then appended records
  std::vector<bool> seen;        // by record number, while remembering
  // While the change writes: the hashes of what ChangeJournal::Write and
  // Append wrote, so that Finish need not read the records again.
  std::vector<uint32_t> slot;    // by record number: its place in recnos
  std::vector<uint64_t> written;  // by place in recnos
  std::vector<bool> known;        // by place in recnos
  std::vector<uint64_t> appended;  // records appended, in order
  bool appended_known = true;
  std::string image(size_t i) const {
    return images.substr(i * record_length, record_length);
  }
};

struct Contents {
  char state = kWriting;
  QString name;
  qint64 started = 0;
  qint64 finished = 0;
  uint64_t appended = 0;
  uint64_t body_length = 0;
  uint64_t images = 0;
  std::vector<JournalTable> tables;
};

// Writes a stream of fields at an offset in chunks, hashing what it writes.
class ChunkWriter {
 public:
  ChunkWriter(File* file, uint64_t offset) : file_(file), offset_(offset) {}
  void U32(uint32_t v) {
    char b[4];
    EncodeFixed32(b, v);
    Put(b, 4);
  }
  void U64(uint64_t v) {
    char b[8];
    EncodeFixed64(b, v);
    Put(b, 8);
  }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Put(s.data(), s.size());
  }
  void Put(const char* p, size_t n) {
    hash_.Add(p, n);
    buffer_.append(p, n);
    length_ += n;
    if (buffer_.size() >= kChunk) Drain();
  }
  Status Finish() {
    Drain();
    return status_;
  }
  uint64_t length() const { return length_; }
  uint64_t hash() const { return hash_.h; }

 private:
  void Drain() {
    if (status_.ok() && !buffer_.empty()) status_ = file_->Write(offset_, buffer_.data(), buffer_.size());
    offset_ += buffer_.size();
    buffer_.clear();
  }
  File* file_;
  uint64_t offset_;
  uint64_t length_ = 0;
  std::string buffer_;
  Fnv hash_;
  Status status_;
};

// Reads fields from bytes; a read past the end is Corruption.
class Reader {
 public:
  Reader(const std::string& bytes, size_t pos, std::string path)
      : bytes_(bytes), pos_(pos), path_(std::move(path)) {}
  bool Need(size_t n) {
    if (pos_ + n > bytes_.size()) ok_ = false;
    return ok_;
  }
  uint32_t U32() { return Need(4) ? (pos_ += 4, DecodeFixed32(bytes_.data() + pos_ - 4)) : 0; }
  uint64_t U64() { return Need(8) ? (pos_ += 8, DecodeFixed64(bytes_.data() + pos_ - 8)) : 0; }
  std::string Bytes(size_t n) {
    if (!Need(n)) return {};
    pos_ += n;
    return bytes_.substr(pos_ - n, n);
  }
  std::string Text() { return Bytes(U32()); }
  bool ok() const { return ok_; }
  Status Damaged() const { return Status::Corruption(path_ + ": damaged change journal"); }

 private:
  const std::string& bytes_;
  size_t pos_;
  std::string path_;
  bool ok_ = true;
};

std::string JournalPath(DataStore& store) {
  return JoinPath(store.directory(), ChangeJournal::kFileName);
}

Status ReadWhole(FileSystem* fs, const std::string& path, std::string* out) {
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(f->Size(&size));
  out->assign(size, '\0');
  return ReadExact(f.get(), 0, size, out->data());
}

// Reads the journal; with whole false only the header, the name and the
// trailer's times and counts (the images are neither read nor checked).
Status ReadContents(FileSystem* fs, const std::string& path, bool whole, Contents* c) {
  if (!fs->Exists(path)) return Status::NotFound(path + ": no change journal");
  std::string bytes;
  if (whole) {
    KPR_RETURN_IF_ERROR(ReadWhole(fs, path, &bytes));
  } else {
    // The header, the name, and the two fields the trailer starts with.
    std::unique_ptr<File> f;
    KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
    uint64_t size = 0;
    KPR_RETURN_IF_ERROR(f->Size(&size));
    bytes.assign(std::min<uint64_t>(size, kHeaderSize + 4), '\0');
    KPR_RETURN_IF_ERROR(ReadExact(f.get(), 0, bytes.size(), bytes.data()));
    if (bytes.size() == kHeaderSize + 4) {
      const uint64_t body = DecodeFixed64(bytes.data() + 24);
      const uint64_t name = DecodeFixed32(bytes.data() + kHeaderSize);
      if (body <= size - kHeaderSize && name <= body) {
        std::string rest(name, '\0');
        KPR_RETURN_IF_ERROR(ReadExact(f.get(), kHeaderSize + 4, name, rest.data()));
        bytes += rest;
        // Zeros stand for a trailer not written yet; only read as 'F'/'R'.
        bytes.resize(kHeaderSize + body, '\0');
        std::string trailer(std::min<uint64_t>(16, size - kHeaderSize - body), '\0');
        KPR_RETURN_IF_ERROR(ReadExact(f.get(), kHeaderSize + body, trailer.size(), trailer.data()));
        bytes += trailer;
      }
    }
  }
  Reader header(bytes, 0, path);
  if (bytes.size() < kHeaderSize || bytes.compare(0, 8, kMagic, 8) != 0) return header.Damaged();
  c->state = bytes[8];
  if (c->state != kWriting && c->state != kFinished && c->state != kUndoing) return header.Damaged();
  const uint32_t tables = DecodeFixed32(bytes.data() + 12);
  c->images = DecodeFixed64(bytes.data() + 16);
  c->body_length = DecodeFixed64(bytes.data() + 24);
  const uint64_t body_hash = DecodeFixed64(bytes.data() + 32);
  c->started = static_cast<qint64>(DecodeFixed64(bytes.data() + 40));
  if (c->body_length > bytes.size() - kHeaderSize) return header.Damaged();
  if (whole) {
    Fnv f;
    f.Add(bytes.data() + kHeaderSize, c->body_length);
    if (f.h != body_hash) return header.Damaged();
  }
  Reader body(bytes, kHeaderSize, path);
  c->name = QString::fromStdString(body.Text());
  if (whole) {
    for (uint32_t i = 0; i < tables && body.ok(); ++i) {
      JournalTable t;
      t.name = body.Text();
      t.record_length = body.U32();
      t.count_before = body.U32();
      const uint32_t n = body.U32();
      for (uint32_t k = 0; k < n && body.ok(); ++k) {
        t.recnos.push_back(body.U32());
        t.images += body.Bytes(t.record_length);
      }
      c->tables.push_back(std::move(t));
    }
    if (!body.ok()) return body.Damaged();
  }
  if (c->state == kWriting) return Status::OK();
  // Finished or undoing: the trailer is whole.
  const size_t trailer_at = kHeaderSize + c->body_length;
  Reader trailer(bytes, trailer_at, path);
  c->finished = static_cast<qint64>(trailer.U64());
  c->appended = trailer.U64();
  if (!whole) return trailer.ok() ? Status::OK() : trailer.Damaged();
  for (auto& t : c->tables) t.count_after = trailer.U32();
  for (auto& t : c->tables) {
    const uint64_t n = t.recnos.size() + (t.count_after > t.count_before ? t.count_after - t.count_before : 0);
    for (uint64_t k = 0; k < n && trailer.ok(); ++k) t.after.push_back(trailer.U64());
  }
  if (!trailer.ok()) return trailer.Damaged();
  // The trailer's own checksum follows it.
  size_t trailer_length = 16 + 4 * c->tables.size();
  for (const auto& t : c->tables) trailer_length += 8 * t.after.size();
  if (trailer_at + trailer_length + 8 > bytes.size()) return trailer.Damaged();
  Fnv f;
  f.Add(bytes.data() + trailer_at, trailer_length);
  if (f.h != DecodeFixed64(bytes.data() + trailer_at + trailer_length)) return trailer.Damaged();
  return Status::OK();
}

// An engine failure left in the error code, as a status (and cleared).
Status EngineFailure(Engine& engine) {
  if (engine.error_code() >= 0) return Status::OK();
  Status s = Status::IOError(engine.error_message());
  engine.ClearError();
  return s;
}

Status GoTo(Engine& engine, Table* t, uint32_t recno) {
  if (t->Go(recno) == Table::kOnRecord) return Status::OK();
  Status s = EngineFailure(engine);
  if (!s.ok()) return s;
  return Status::Corruption(t->file_name() + ": record " + std::to_string(recno) + " is gone");
}

// The record count a table's header holds, and the whole records its file
// holds; false when they cannot be read.
bool Counts(FileSystem* fs, const std::string& path, uint32_t* stored, uint64_t* in_file) {
  std::unique_ptr<File> f;
  char h[12];
  uint64_t size = 0;
  if (!fs->Open(path, OpenMode::kReadOnly, &f).ok() || !f->Size(&size).ok() ||
      !ReadExact(f.get(), 0, sizeof h, h).ok()) {
    return false;
  }
  *stored = DecodeFixed32(h + 4);
  const uint64_t header = DecodeFixed16(h + 8), length = DecodeFixed16(h + 10);
  if (length == 0) return false;
  *in_file = size > header ? (size - header) / length : 0;
  return true;
}

// The journal's tables opened for writing by the store's engine. With
// mend_appends, a table that a batch append of the change left with its
// count out of step with its records (every record of before the change
// still there, only appended ones past the count or a count raised part
// way) is recounted first: the appended records are then marked deleted
// like any other.
Status OpenTables(Engine& engine, const Contents& c, bool mend_appends, std::vector<Table*>* out) {
  out->clear();
  Status s;
  for (const auto& jt : c.tables) {
    Table* t = engine.Open(jt.name);
    if (t != nullptr && mend_appends && !t->dbf()->damage().empty()) {
      const std::string path = t->path();
      uint32_t stored = 0;
      uint64_t in_file = 0;
      engine.Close(t);
      engine.ClearError();
      t = nullptr;
      std::string done;
      const bool counted = Counts(engine.fs(), path, &stored, &in_file);
      if (counted && stored >= jt.count_before && in_file >= jt.count_before) {
        s = DbfTable::Recount(engine.fs(), path, &done);
      } else if (counted) {
        // Not what a batch append leaves: a recount could lose or take in
        // records the change never wrote.
        const std::string before = std::to_string(jt.count_before) + " records from before the " +
                                    c.name.toStdString();
        s = Status::Corruption(
            path + ": the header counts " + std::to_string(stored) + " records and the file holds " +
            std::to_string(in_file) + "; " +
            (in_file < jt.count_before ? "of the " + before + " some are missing"
                                       : "the header counts fewer than the " + before) +
            ", so the table is not recounted and the change is not rolled back");
      }
      if (s.ok()) t = engine.Open(jt.name);
    }
    if (t == nullptr) {
      if (s.ok()) s = Status::IOError(engine.error_message());
      engine.ClearError();
      break;
    }
    out->push_back(t);
    if (!t->dbf()->damage().empty()) {
      s = Status::Corruption(t->dbf()->damage());
      break;
    }
    if (t->dbf()->record_length() != jt.record_length) {
      s = Status::Corruption(t->file_name() + ": its record length is not the journal's");
      break;
    }
  }
  if (!s.ok()) {
    for (Table* t : *out) engine.Close(t);
    engine.ClearError();
    out->clear();
  }
  return s;
}

Status CloseTables(Engine& engine, const std::vector<Table*>& tables) {
  Status first;
  for (Table* t : tables) {
    Status s = engine.Close(t);
    if (first.ok() && !s.ok()) first = s;
  }
  engine.ClearError();
  return first;
}

// Record numbers of a table's images in ascending order (indexes into
// recnos), so the file is visited front to back.
std::vector<size_t> ByRecno(const JournalTable& jt) {
  std::vector<size_t> order(jt.recnos.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jt.recnos[a] < jt.recnos[b]; });
  return order;
}

// Whole records the table's file holds, counted or not.
uint64_t RecordsInFile(FileSystem* fs, Table* t) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!fs->Open(t->path(), OpenMode::kReadOnly, &f).ok() || !f->Size(&size).ok()) return 0;
  const DbfHeader& h = t->dbf()->header();
  return size > h.header_length ? (size - h.header_length) / h.record_length : 0;
}

// Every before-image back, every record past the count before marked
// deleted, the tables forced to disk. May be done any number of times.
Status PutBack(Engine& engine, const Contents& c, const std::vector<Table*>& tables) {
  for (size_t i = 0; i < c.tables.size(); ++i) {
    const JournalTable& jt = c.tables[i];
    Table* t = tables[i];
    std::vector<uint32_t> recnos;
    std::string images;
    recnos.reserve(jt.recnos.size());
    images.reserve(jt.images.size());
    for (size_t k : ByRecno(jt)) {
      recnos.push_back(jt.recnos[k]);
      images.append(jt.images, k * jt.record_length, jt.record_length);
    }
    KPR_RETURN_IF_ERROR(t->WriteRecords(recnos, images));
    // An append cut off before its count was written leaves a record past
    // the count: an appended record takes its place, to be deleted below.
    if (RecordsInFile(engine.fs(), t) > t->RecCount()) {
      KPR_RETURN_IF_ERROR(t->AppendBlank());
      KPR_RETURN_IF_ERROR(t->Flush());
    }
    recnos.clear();
    images.clear();
    std::string rec(jt.record_length, ' ');
    for (uint32_t r = jt.count_before + 1; r <= t->RecCount(); ++r) {
      KPR_RETURN_IF_ERROR(t->dbf()->Read(r, rec.data()));
      if (rec[0] == '*') continue;
      rec[0] = '*';
      recnos.push_back(r);
      images += rec;
    }
    KPR_RETURN_IF_ERROR(t->WriteRecords(recnos, images));
    KPR_RETURN_IF_ERROR(t->Flush());
    KPR_RETURN_IF_ERROR(t->dbf()->Sync());
  }
  return Status::OK();
}

Status RemoveJournal(FileSystem* fs, const std::string& path) {
  KPR_RETURN_IF_ERROR(fs->Remove(path));
  ++g_generation;
  return fs->SyncDir(DirName(path));
}

// Opens, puts back, closes, and retires the journal.
Status PutBackAndRetire(DataStore& store, const Contents& c) {
  Engine& engine = store.engine();
  std::vector<Table*> tables;
  KPR_RETURN_IF_ERROR(OpenTables(engine, c, /*mend_appends=*/true, &tables));
  Status s = PutBack(engine, c, tables);
  Status closed = CloseTables(engine, tables);
  if (s.ok()) s = closed;
  if (s.ok()) s = RemoveJournal(engine.fs(), JournalPath(store));
  return s;
}

Status WriteState(FileSystem* fs, const std::string& path, char state) {
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadWrite, &f));
  KPR_RETURN_IF_ERROR(f->Write(8, &state, 1));
  return f->Sync();
}

}  // namespace

struct ChangeJournal::Impl {
  Impl(DataStore& s, QString n) : store(s) { contents.name = std::move(n); }
  enum class Stage { kRemembering, kSealed, kFinished, kRolledBack };

  JournalTable* Find(Table* t) {
    for (auto& jt : contents.tables) {
      if (jt.name == t->name()) return &jt;
    }
    return nullptr;
  }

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
    if (recno < 1 || recno > jt->count_before) {
      return Status::InvalidArgument(t->file_name() + ": no record " + std::to_string(recno) +
                                     " to remember");
    }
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
  impl_->store.journal_marks.writing = false;
  // On the program's fatal end the next start rolls the change back.
  if (std::uncaught_exceptions() > 0) return;
  Contents c = impl_->contents;
  impl_->file.reset();
  impl_->store.CloseAll();
  PutBackAndRetire(impl_->store, c);
}

Status ChangeJournal::Remember(RecordTable& table) {
  Table* t = table.table_;
  if (t->Eof()) return Status::InvalidArgument(t->file_name() + ": no current record to remember");
  return impl_->Add(t, t->RecNo(), t->image().data());
}

Status ChangeJournal::Remember(RecordTable& table, const ScannedRecord& record) {
  return impl_->Add(table.table_, record.recno(), record.bytes());
}

Status ChangeJournal::WillAppend(RecordTable& table) {
  if (impl_->stage != Impl::Stage::kRemembering) {
    return Status::InvalidArgument("change journal: a table noted after sealing");
  }
  impl_->Entry(table.table_);
  return Status::OK();
}

Status ChangeJournal::Write(RecordTable& table, const std::vector<uint32_t>& recnos,
                           std::string_view images) {
  Impl& m = *impl_;
  Table* t = table.table_;
  if (m.stage != Impl::Stage::kSealed) {
    return Status::InvalidArgument("change journal: records written before sealing");
  }
  JournalTable* jt = m.Find(t);
  const size_t len = t->dbf()->record_length();
  if (jt == nullptr || images.size() != recnos.size() * len) {
    return Status::InvalidArgument(t->file_name() + ": records written that were not remembered");
  }
  if (jt->slot.empty()) {
    jt->slot.assign(static_cast<size_t>(jt->count_before) + 1, UINT32_MAX);
    for (size_t k = 0; k < jt->recnos.size(); ++k) jt->slot[jt->recnos[k]] = static_cast<uint32_t>(k);
    jt->written.assign(jt->recnos.size(), 0);
    jt->known.assign(jt->recnos.size(), false);
  }
  for (uint32_t r : recnos) {
    if (r > jt->count_before || jt->slot[r] == UINT32_MAX) {
      return Status::InvalidArgument(t->file_name() + " record " + std::to_string(r) +
                                     " was not remembered before it was written");
    }
  }
  KPR_RETURN_IF_ERROR(t->WriteRecords(recnos, images));
  for (size_t i = 0; i < recnos.size(); ++i) {
    const uint32_t k = jt->slot[recnos[i]];
    Fnv f;
    f.Add(images.data() + i * len, len);
    jt->written[k] = f.h;
    jt->known[k] = true;
  }
  return Status::OK();
}

Status ChangeJournal::Append(RecordTable& table, std::string_view images) {
  Impl& m = *impl_;
  Table* t = table.table_;
  if (m.stage != Impl::Stage::kSealed) {
    return Status::InvalidArgument("change journal: records appended before sealing");
  }
  JournalTable* jt = m.Find(t);
  if (jt == nullptr) return Status::InvalidArgument(t->file_name() + ": appended to without WillAppend");
  uint32_t first = 0;
  KPR_RETURN_IF_ERROR(t->AppendRecords(images, &first));
  const size_t len = t->dbf()->record_length();
  // Hashes stand only for records that follow each other from the count
  // before the change; otherwise Finish reads them.
  if (first != jt->count_before + 1 + jt->appended.size()) jt->appended_known = false;
  for (size_t i = 0; i < images.size() / len; ++i) {
    Fnv f;
    f.Add(images.data() + i * len, len);
    jt->appended.push_back(f.h);
  }
  return Status::OK();
}

long ChangeJournal::remembered() const {
  long n = 0;
  for (const auto& jt : impl_->contents.tables) n += static_cast<long>(jt.recnos.size());
  return n;
}

Status ChangeJournal::Seal() {
  Impl& m = *impl_;
  if (m.stage != Impl::Stage::kRemembering) return Status::InvalidArgument("change journal sealed twice");
  FileSystem* fs = m.store.engine().fs();
  const std::string path = JournalPath(m.store);
  {
    // A change that did not finish must be rolled back before another.
    Contents old;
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
  const std::string temp = JoinPath(m.store.directory(), kTempName);
  std::unique_ptr<File> file;
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, temp, &file));
  ChunkWriter body(file.get(), kHeaderSize);
  body.Text(c.name.toStdString());
  for (const auto& jt : c.tables) {
    body.Text(jt.name);
    body.U32(jt.record_length);
    body.U32(jt.count_before);
    body.U32(static_cast<uint32_t>(jt.recnos.size()));
    for (size_t k = 0; k < jt.recnos.size(); ++k) {
      body.U32(jt.recnos[k]);
      body.Put(jt.images.data() + k * jt.record_length, jt.record_length);
    }
  }
  Status s = body.Finish();
  if (s.ok()) {
    char h[kHeaderSize] = {};
    std::copy(kMagic, kMagic + 8, h);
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
    fs->Remove(temp);
    return s;
  }
  ++g_generation;
  // From here the change may write: the journal is in place (the directory
  // sync only makes its name durable sooner).
  m.file = std::move(file);
  m.trailer_offset = kHeaderSize + body.length();
  m.stage = Impl::Stage::kSealed;
  m.store.journal_marks.writing = true;
  return fs->SyncDir(m.store.directory());
}

Status ChangeJournal::Finish() {
  Impl& m = *impl_;
  if (m.stage != Impl::Stage::kSealed) return Status::InvalidArgument("change journal not sealed");
  Engine& engine = m.store.engine();
  Contents& c = m.contents;
  c.appended = 0;
  for (auto& jt : c.tables) {
    Table* t = m.store.OpenedTable(jt.name);
    if (t == nullptr) return Status::InvalidArgument(jt.name + ": closed before the change finished");
    KPR_RETURN_IF_ERROR(t->Flush());
    KPR_RETURN_IF_ERROR(t->dbf()->Sync());
    jt.count_after = t->RecCount();
    // What Write and Append wrote is hashed already; anything else is read.
    jt.after.assign(jt.recnos.size(), 0);
    for (size_t k : ByRecno(jt)) {
      if (k < jt.known.size() && jt.known[k]) {
        jt.after[k] = jt.written[k];
        continue;
      }
      KPR_RETURN_IF_ERROR(GoTo(engine, t, jt.recnos[k]));
      jt.after[k] = Hash(t->image());
    }
    const bool appended_known = jt.appended_known && jt.count_after >= jt.count_before &&
                                jt.appended.size() == jt.count_after - jt.count_before;
    for (uint32_t r = jt.count_before + 1; r <= jt.count_after; ++r) {
      if (appended_known) {
        jt.after.push_back(jt.appended[r - jt.count_before - 1]);
      } else {
        KPR_RETURN_IF_ERROR(GoTo(engine, t, r));
        jt.after.push_back(Hash(t->image()));
      }
      ++c.appended;
    }
  }
  c.finished = Clock::Now().toMSecsSinceEpoch();
  ChunkWriter trailer(m.file.get(), m.trailer_offset);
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
  KPR_RETURN_IF_ERROR(m.file->Write(8, &state, 1));
  KPR_RETURN_IF_ERROR(m.file->Sync());
  m.file.reset();
  m.stage = Impl::Stage::kFinished;
  m.store.journal_marks.writing = false;
  ++g_generation;
  return Status::OK();
}

Status ChangeJournal::RollBack() {
  Impl& m = *impl_;
  if (m.stage != Impl::Stage::kSealed) return Status::OK();
  DataStore& store = m.store;
  // The tables are put back on fresh handles (a table whose write failed
  // may not trust its own tags), then opened again as the caller had them.
  struct Reopen {
    const char* name;
    bool (DataStore::*open)();
  };
  static const Reopen kReopen[] = {{"KPR1", &DataStore::OpenSettings},
                                   {"FOLDER", &DataStore::OpenFolders},
                                   {"ACC", &DataStore::OpenExpenseAccounts},
                                   {"ACCI", &DataStore::OpenIncomeAccounts},
                                   {"EXP5", &DataStore::OpenExpenses},
                                   {"INC5", &DataStore::OpenIncomes}};
  std::vector<const Reopen*> reopen;
  for (const Reopen& r : kReopen) {
    if (store.OpenedTable(r.name) != nullptr) reopen.push_back(&r);
  }
  m.file.reset();
  store.CloseAll();
  store.engine().ClearError();
  Status s = PutBackAndRetire(store, m.contents);
  m.stage = Impl::Stage::kRolledBack;
  store.journal_marks.writing = false;
  if (!s.ok()) {
    // The tables stay between; the journal stays for the next start.
    store.ExitOnFailure(Status::IOError("The change could not be rolled back (" + s.message() +
                                        "); it is rolled back when the program starts again"));
    return s;
  }
  for (const Reopen* r : reopen) (store.*(r->open))();
  return Status::OK();
}

std::optional<JournalState> ReadJournal(DataStore& store) {
  Contents c;
  if (!ReadContents(store.engine().fs(), JournalPath(store), /*whole=*/false, &c).ok()) {
    return std::nullopt;
  }
  JournalState j;
  j.name = c.name;
  j.finished = c.state == kFinished;
  j.when = QDateTime::fromMSecsSinceEpoch(c.state == kWriting ? c.started : c.finished);
  j.records = static_cast<long>(c.images);
  j.appended = static_cast<long>(c.appended);
  return j;
}

Status RecoverUnfinishedChange(DataStore& store, std::string* what) {
  what->clear();
  FileSystem* fs = store.engine().fs();
  const std::string path = JournalPath(store);
  Contents c;
  Status s = ReadContents(fs, path, /*whole=*/false, &c);
  if (s.IsNotFound()) return Status::OK();
  KPR_RETURN_IF_ERROR(s);
  if (c.state == kFinished) return Status::OK();
  c = Contents();
  KPR_RETURN_IF_ERROR(ReadContents(fs, path, /*whole=*/true, &c));
  KPR_RETURN_IF_ERROR(PutBackAndRetire(store, c));
  const std::string name = c.name.toStdString();
  *what = c.state == kWriting
              ? "The " + name + " that did not finish was rolled back (" +
                    std::to_string(c.images) + " records put back)"
              : "The undo of the " + name + " was completed";
  return Status::OK();
}

Status UndoJournal(DataStore& store, long* restored) {
  *restored = 0;
  Engine& engine = store.engine();
  FileSystem* fs = engine.fs();
  const std::string path = JournalPath(store);
  Contents c;
  Status s = ReadContents(fs, path, /*whole=*/true, &c);
  if (s.IsNotFound()) return Status::NotFound("There is no bulk change to undo");
  KPR_RETURN_IF_ERROR(s);
  if (c.state != kFinished) {
    return Status::InvalidArgument("The " + c.name.toStdString() +
                                   " did not finish; it is rolled back when the program starts");
  }
  std::vector<Table*> tables;
  KPR_RETURN_IF_ERROR(OpenTables(engine, c, /*mend_appends=*/false, &tables));
  // Every touched record must still hold what the change wrote.
  const std::string name = c.name.toStdString();
  for (size_t i = 0; s.ok() && i < c.tables.size(); ++i) {
    const JournalTable& jt = c.tables[i];
    Table* t = tables[i];
    if (t->RecCount() != jt.count_after) {
      s = Status::InvalidArgument(t->file_name() + ": records were added or removed since the " +
                                  name + "; it can no longer be undone");
      break;
    }
    // One pass in record order over the records the change wrote.
    struct Expected {
      uint32_t recno;
      uint64_t hash;
    };
    std::vector<Expected> expected;
    expected.reserve(jt.after.size());
    for (size_t k : ByRecno(jt)) expected.push_back({jt.recnos[k], jt.after[k]});
    for (uint32_t r = jt.count_before + 1; r <= jt.count_after; ++r) {
      expected.push_back({r, jt.after[jt.recnos.size() + (r - jt.count_before - 1)]});
    }
    size_t next = 0;
    uint32_t changed = 0;
    s = t->ScanRecords([&](uint32_t recno, const char* rec) {
      if (next < expected.size() && expected[next].recno == recno) {
        Fnv f;
        f.Add(rec, jt.record_length);
        if (f.h != expected[next].hash) {
          changed = recno;
          return false;
        }
        ++next;
      }
      return next < expected.size();
    });
    if (s.ok() && changed != 0) {
      s = Status::InvalidArgument(t->file_name() + " record " + std::to_string(changed) +
                                  " no longer holds what the " + name +
                                  " wrote; nothing was undone");
    }
    if (s.ok() && next < expected.size()) {
      s = Status::Corruption(t->file_name() + ": record " + std::to_string(expected[next].recno) +
                             " is gone");
    }
  }
  if (s.ok()) s = WriteState(fs, path, kUndoing);
  if (s.ok()) {
    ++g_generation;
    s = PutBack(engine, c, tables);
  }
  Status closed = CloseTables(engine, tables);
  if (s.ok()) s = closed;
  if (s.ok()) s = RemoveJournal(fs, path);
  if (s.ok()) *restored = static_cast<long>(c.images + c.appended);
  return s;
}

void EndUndo(DataStore& store) {
  auto& marks = store.journal_marks;
  if (marks.writing || marks.no_undo_at == g_generation) return;
  FileSystem* fs = store.engine().fs();
  const std::string path = JournalPath(store);
  Contents c;
  // An unfinished change stays for its rollback; only a finished one ends.
  if (ReadContents(fs, path, /*whole=*/false, &c).ok() && c.state == kFinished) {
    RemoveJournal(fs, path);
  }
  marks.no_undo_at = g_generation;
}

}  // namespace kpr
