// The change journal's file: reading and checking it, its state byte, its
// removal. The layout is described in journal_file.h.
#include "data/journal_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/statement_tables.h"
#include "data/table_names.h"

namespace kpr::journal {
namespace {

uint64_t g_generation = 1;

// The longest name a journal gives its change.
constexpr uint32_t kMaxName = 4096;

// Reads the fields of a stretch of the journal file in pieces of about
// 1 MB, so that a journal is never held whole, and hashes every byte it
// passes: all of them (for the stretch's checksum) and those since the
// last part's check. A read past the stretch, or a failed read, stops it.
class Reader {
 public:
  Reader(File* file, uint64_t begin, uint64_t end, std::string path)
      : file_(file), pos_(begin), end_(end), path_(std::move(path)) {}
  // Whether n more bytes lie in the stretch.
  bool Need(uint64_t n) {
    if (n > end_ - pos_) ok_ = false;
    return ok_;
  }
  uint32_t U32() {
    char b[4];
    return Take(b, 4) ? DecodeFixed32(b) : 0;
  }
  uint64_t U64() {
    char b[8];
    return Take(b, 8) ? DecodeFixed64(b) : 0;
  }
  std::string Bytes(size_t n) {
    if (!Need(n)) return {};
    std::string out(n, '\0');
    Take(out.data(), n);
    return out;
  }
  void AppendBytes(size_t n, LargeBuffer* out) {
    if (!Need(n)) return;
    const size_t at = out->size();
    out->resize_for_overwrite(at + n);
    Take(out->data() + at, n);
  }
  std::string Text() { return Bytes(U32()); }
  // The check that ends a part: the hash of the part's bytes.
  bool Check() {
    const uint64_t want = part_.Value();
    const bool ok = U64() == want;
    part_ = JournalHash();
    return ok && ok_;
  }
  // Passes over the rest of the stretch, for its checksum.
  void SkipRest() {
    char b[4096];
    while (ok_ && pos_ < end_) Take(b, static_cast<size_t>(std::min<uint64_t>(sizeof b, end_ - pos_)));
  }
  uint64_t hash() const { return all_.Value(); }
  bool ok() const { return ok_; }
  uint64_t pos() const { return pos_; }
  // A failed read (ok() is false then too).
  const Status& read_status() const { return read_; }
  Status Damaged(const std::string& why = "it ends inside its records") const {
    return read_.ok() ? Status::Corruption(path_ + ": damaged change journal (" + why + ")") : read_;
  }

 private:
  bool Take(char* dst, size_t n) {
    if (!Need(n)) return false;
    while (n > 0) {
      if (at_ == window_.size() && !Fill()) return false;
      const size_t k = std::min(n, window_.size() - at_);
      const char* from = window_.data() + at_;
      std::memcpy(dst, from, k);
      all_.Add(from, k);
      part_.Add(from, k);
      at_ += k, pos_ += k, dst += k, n -= k;
    }
    return true;
  }
  bool Fill() {
    const auto want = static_cast<size_t>(std::min<uint64_t>(kChunk, end_ - pos_));
    window_.resize_for_overwrite(want);
    at_ = 0;
    read_ = ReadExact(file_, pos_, want, window_.data());
    if (!read_.ok()) ok_ = false;
    return ok_;
  }

  File* file_;
  uint64_t pos_;
  uint64_t end_;
  std::string path_;
  LargeBuffer window_;
  size_t at_ = 0;
  JournalHash all_, part_;
  Status read_;
  bool ok_ = true;
};

Status Damaged(const std::string& path, const std::string& why) {
  return Status::Corruption(path + ": damaged change journal (" + why + ")");
}

}  // namespace

uint64_t MostJournalBytes(FileSystem* fs, const std::string& dir) {
  uint64_t tables = 0;
  std::vector<const char*> names(std::begin(kTableNames), std::end(kTableNames));
  names.push_back(kImportedIdTable);  // a statement import appends to it
  for (const char* table : names) {
    std::unique_ptr<File> f;
    uint64_t size = 0;
    const std::string path = ResolvePath(fs, dir, TableFileName(table));
    if (fs->Open(path, OpenMode::kReadOnly, &f).ok() && f->Size(&size).ok()) {
      tables += size;
    }
  }
  return 3 * tables + (1u << 20);
}

namespace {

// The journal names the data directory's own tables, by their plain
// names, each once; every record number lies within the records its table
// had before the change, each once; the header's counts are what the body
// holds.
Status CheckTables(const std::string& path, uint32_t tables, const Contents& c) {
  if (c.tables.size() != tables) return Damaged(path, "it names fewer tables than its header counts");
  uint64_t images = 0;
  for (size_t i = 0; i < c.tables.size(); ++i) {
    const JournalTable& t = c.tables[i];
    const TableLayout* layout = FindLayout(t.name);
    if (layout == nullptr) {
      std::string shown = t.name.substr(0, 64);
      for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ch = '?';
      }
      return Damaged(path, "it names '" + shown + "', which is not a table of the data directory");
    }
    for (size_t k = 0; k < i; ++k) {
      if (c.tables[k].name == t.name) return Damaged(path, "it names " + t.name + " twice");
    }
    if (t.record_length < 2) return Damaged(path, t.name + ": record length " + std::to_string(t.record_length));
    // In ascending order as a rule (a copy to sort only when not).
    std::vector<uint32_t> copy;
    const bool ascending =
        std::adjacent_find(t.recnos.begin(), t.recnos.end(), std::greater_equal<>()) == t.recnos.end();
    if (!ascending) {
      copy = t.recnos;
      std::sort(copy.begin(), copy.end());
    }
    const std::vector<uint32_t>& sorted = ascending ? t.recnos : copy;
    for (size_t k = 0; k < sorted.size(); ++k) {
      const uint32_t r = sorted[k];
      if (r < 1 || r > t.count_before) {
        return Damaged(path, t.name + ": record " + std::to_string(r) + " lies outside the " +
                                 std::to_string(t.count_before) + " records the table had");
      }
      if (k > 0 && sorted[k - 1] == r) {
        return Damaged(path, t.name + ": record " + std::to_string(r) + " is in it twice");
      }
    }
    images += t.recnos.size();
  }
  if (images != c.images) {
    return Damaged(path, "it holds " + std::to_string(images) + " records where its header counts " +
                             std::to_string(c.images));
  }
  return Status::OK();
}

}  // namespace

uint64_t Generation() { return g_generation; }
void MoveGeneration() { ++g_generation; }

std::string JournalPath(DataStore& store) {
  return JoinPath(store.directory(), ChangeJournal::kFileName);
}

Status ReadContents(FileSystem* fs, const std::string& path, bool whole, Contents* c) {
  if (!fs->Exists(path)) return Status::NotFound(path + ": no change journal");
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(f->Size(&size));
  if (size < kHeaderSize) return Damaged(path, "it is " + std::to_string(size) + " bytes long, shorter than its header");
  if (size > MostJournalBytes(fs, DirName(path))) {
    return Damaged(path, std::to_string(size) + " bytes, more than a change of these tables can write");
  }
  // The header first; the rest is read only as far as the header says it
  // reaches, and only once the file is known to be that long.
  char header[kHeaderSize];
  KPR_RETURN_IF_ERROR(ReadExact(f.get(), 0, kHeaderSize, header));
  const std::string_view bytes(header, kHeaderSize);
  const bool checked = bytes.compare(0, 8, std::string_view(kMagic, 8)) == 0;
  if (!checked && bytes.compare(0, 8, std::string_view(kMagicV2, 8)) != 0) {
    return Damaged(path, "it does not start as a journal does");
  }
  c->state = bytes[8];
  if (c->state != kWriting && c->state != kFinished && c->state != kUndoing) {
    return Damaged(path, "unknown state");
  }
  const uint32_t tables = DecodeFixed32(bytes.data() + 12);
  c->images = DecodeFixed64(bytes.data() + 16);
  c->body_length = DecodeFixed64(bytes.data() + 24);
  const uint64_t body_hash = DecodeFixed64(bytes.data() + 32);
  c->started = static_cast<qint64>(DecodeFixed64(bytes.data() + 40));
  if (c->body_length < 4 || c->body_length > size - kHeaderSize) {
    return Damaged(path, "its header gives a length of " + std::to_string(c->body_length) +
                             " bytes where the file holds " + std::to_string(size - kHeaderSize));
  }
  const uint64_t body_end = kHeaderSize + c->body_length;
  if (!whole) {
    // The name, and the two fields the trailer starts with.
    char name_length[4];
    KPR_RETURN_IF_ERROR(ReadExact(f.get(), kHeaderSize, 4, name_length));
    const uint32_t name = DecodeFixed32(name_length);
    if (name > kMaxName || name > c->body_length - 4) return Damaged(path, "its name is damaged");
    std::string text(name, '\0');
    KPR_RETURN_IF_ERROR(ReadExact(f.get(), kHeaderSize + 4, name, text.data()));
    c->name = QString::fromStdString(text);
    if (c->state == kWriting) return Status::OK();
    char trailer[16];
    if (size - body_end < sizeof trailer) return Damaged(path, "its trailer is cut short");
    KPR_RETURN_IF_ERROR(ReadExact(f.get(), body_end, sizeof trailer, trailer));
    c->finished = static_cast<qint64>(DecodeFixed64(trailer));
    c->appended = DecodeFixed64(trailer + 8);
    return Status::OK();
  }

  // The body, read in pieces as it is parsed. Its checksum is known only at
  // its end: a part found wrong before is told as the checksum's failure
  // when the body fails that too (it was damaged, not made to match).
  Reader body(f.get(), kHeaderSize, body_end, path);
  auto damaged = [&](const std::string& why) -> Status {
    if (!body.read_status().ok()) return body.read_status();
    Reader again(f.get(), kHeaderSize, body_end, path);
    again.SkipRest();
    if (!again.read_status().ok()) return again.read_status();
    if (again.hash() != body_hash) return Damaged(path, "its records do not match their checksum");
    return Damaged(path, why);
  };
  auto check = [&] { return !checked || body.Check(); };
  // Names are short: a length past that is damage, not something to read.
  auto name = [&](std::string* out) {
    const uint32_t length = body.U32();
    if (!body.ok() || length > kMaxName) return false;
    *out = body.Bytes(length);
    return body.ok();
  };
  std::string change;
  if (!name(&change) || !check()) return damaged("its name is damaged");
  c->name = QString::fromStdString(change);
  const size_t per_image = checked ? 4 + kCheckSize : 4;
  for (uint32_t i = 0; i < tables && body.ok() && body.pos() < body_end; ++i) {
    JournalTable t;
    if (!name(&t.name)) return damaged("a table's name is damaged");
    t.record_length = body.U32();
    t.count_before = body.U32();
    const uint32_t n = body.U32();
    if (!check()) return damaged("a table's part does not match its check");
    if (!body.Need(static_cast<uint64_t>(n) * (per_image + t.record_length))) break;
    t.recnos.reserve(n);
    t.images.reserve(static_cast<size_t>(n) * t.record_length);
    for (uint32_t k = 0; k < n && body.ok(); ++k) {
      t.recnos.push_back(body.U32());
      body.AppendBytes(t.record_length, &t.images);
      if (!check()) return damaged("a record's part does not match its check");
    }
    c->tables.push_back(std::move(t));
  }
  if (!body.ok()) return damaged("it ends inside its records");
  if (body.pos() != body_end) return damaged("its records end before the length its header gives");
  if (body.hash() != body_hash) return Damaged(path, "its records do not match their checksum");
  KPR_RETURN_IF_ERROR(CheckTables(path, tables, *c));
  if (c->state == kWriting) return Status::OK();
  // Finished or undoing: the trailer is whole, up to the end of the file.
  Reader trailer(f.get(), body_end, size, path);
  c->finished = static_cast<qint64>(trailer.U64());
  c->appended = trailer.U64();
  for (auto& t : c->tables) t.count_after = trailer.U32();
  for (auto& t : c->tables) {
    const uint64_t n = t.recnos.size() + (t.count_after > t.count_before ? t.count_after - t.count_before : 0);
    if (!trailer.Need(8 * n)) break;
    t.after.reserve(n);
    for (uint64_t k = 0; k < n && trailer.ok(); ++k) t.after.push_back(trailer.U64());
  }
  if (!trailer.ok()) return trailer.Damaged("its trailer is cut short");
  // The trailer's own checksum follows it, and nothing after that.
  uint64_t trailer_length = 16 + 4 * c->tables.size();
  for (const auto& t : c->tables) trailer_length += 8 * t.after.size();
  if (body_end + trailer_length + 8 != size) {
    return trailer.Damaged("its trailer is not as long as its records need");
  }
  const uint64_t trailer_hash = trailer.hash();
  if (trailer.U64() != trailer_hash || !trailer.ok()) {
    return trailer.Damaged("its trailer does not match its checksum");
  }
  uint64_t appended = 0;
  for (const auto& t : c->tables) appended += t.count_after > t.count_before ? t.count_after - t.count_before : 0;
  if (appended != c->appended) return trailer.Damaged("its trailer's counts disagree");
  return Status::OK();
}

Status WriteState(FileSystem* fs, const std::string& path, char state) {
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadWrite, &f));
  KPR_RETURN_IF_ERROR(f->Write(8, &state, 1));
  return f->Sync();
}

Status RemoveJournal(FileSystem* fs, const std::string& path) {
  KPR_RETURN_IF_ERROR(fs->Remove(path));
  MoveGeneration();
  return fs->SyncDir(DirName(path));
}

}  // namespace kpr::journal
