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
#include "data/table_names.h"

namespace kpr::journal {
namespace {

uint64_t g_generation = 1;

// The longest name a journal gives its change.
constexpr uint32_t kMaxName = 4096;

// Reads fields from bytes; a read past the end is Corruption.
class Reader {
 public:
  Reader(std::string_view bytes, size_t pos, std::string path)
      : bytes_(bytes), pos_(pos), path_(std::move(path)) {}
  bool Need(size_t n) {
    if (n > bytes_.size() || pos_ > bytes_.size() - n) ok_ = false;
    return ok_;
  }
  uint32_t U32() { return Need(4) ? (pos_ += 4, DecodeFixed32(bytes_.data() + pos_ - 4)) : 0; }
  uint64_t U64() { return Need(8) ? (pos_ += 8, DecodeFixed64(bytes_.data() + pos_ - 8)) : 0; }
  std::string Bytes(size_t n) {
    if (!Need(n)) return {};
    pos_ += n;
    return std::string(bytes_.substr(pos_ - n, n));
  }
  // The next n bytes added to *out, with no copy between.
  void AppendBytes(size_t n, LargeBuffer* out) {
    if (!Need(n)) return;
    out->append(bytes_.data() + pos_, n);
    pos_ += n;
  }
  std::string Text() { return Bytes(U32()); }
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  Status Damaged(const std::string& why = "it ends inside its records") const {
    return Status::Corruption(path_ + ": damaged change journal (" + why + ")");
  }

 private:
  std::string_view bytes_;
  size_t pos_;
  std::string path_;
  bool ok_ = true;
};

Status Damaged(const std::string& path, const std::string& why) {
  return Status::Corruption(path + ": damaged change journal (" + why + ")");
}

}  // namespace

uint64_t MostJournalBytes(FileSystem* fs, const std::string& dir) {
  uint64_t tables = 0;
  for (const char* table : kTableNames) {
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
    std::vector<uint32_t> sorted = t.recnos;
    std::sort(sorted.begin(), sorted.end());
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
  // The whole journal is read into one buffer, not cleared first: every
  // byte of it is read over.
  LargeBuffer buffer;
  buffer.resize_for_overwrite(kHeaderSize);
  std::string_view bytes = buffer;
  KPR_RETURN_IF_ERROR(ReadExact(f.get(), 0, kHeaderSize, buffer.data()));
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
  if (whole) {
    // The body, and for a finished change the trailer after it.
    const uint64_t wanted = c->state == kWriting ? body_end : size;
    buffer.resize_for_overwrite(wanted);
    bytes = buffer;
    KPR_RETURN_IF_ERROR(ReadExact(f.get(), kHeaderSize, wanted - kHeaderSize, buffer.data() + kHeaderSize));
    if (Hash(bytes.data() + kHeaderSize, c->body_length) != body_hash) {
      return Damaged(path, "its records do not match their checksum");
    }
  } else {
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
  Reader body(bytes, kHeaderSize, path);
  // Each part's own check (the body's checksum holds, so they hold too
  // unless the journal was made to match: then it is no journal of ours).
  size_t part = body.pos();
  auto check = [&] {
    if (!checked || !body.ok()) return body.ok();
    const uint64_t want = Hash(bytes.data() + part, body.pos() - part);
    const bool ok = body.U64() == want;
    part = body.pos();
    return ok;
  };
  const std::string name = body.Text();
  if (!body.ok() || name.size() > kMaxName || !check()) return body.Damaged("its name is damaged");
  c->name = QString::fromStdString(name);
  const size_t per_image = checked ? 4 + kCheckSize : 4;
  for (uint32_t i = 0; i < tables && body.ok() && body.pos() < body_end; ++i) {
    JournalTable t;
    t.name = body.Text();
    t.record_length = body.U32();
    t.count_before = body.U32();
    const uint32_t n = body.U32();
    if (!check()) return body.Damaged("a table's part does not match its check");
    if (!body.Need(static_cast<uint64_t>(n) * (per_image + t.record_length))) break;
    t.recnos.reserve(n);
    t.images.reserve(static_cast<size_t>(n) * t.record_length);
    for (uint32_t k = 0; k < n && body.ok(); ++k) {
      t.recnos.push_back(body.U32());
      body.AppendBytes(t.record_length, &t.images);
      if (!check()) return body.Damaged("a record's part does not match its check");
    }
    c->tables.push_back(std::move(t));
  }
  if (!body.ok() || body.pos() > body_end) return body.Damaged();
  if (body.pos() != body_end) return body.Damaged("its records end before the length its header gives");
  KPR_RETURN_IF_ERROR(CheckTables(path, tables, *c));
  if (c->state == kWriting) return Status::OK();
  // Finished or undoing: the trailer is whole.
  const size_t trailer_at = body_end;
  Reader trailer(bytes, trailer_at, path);
  c->finished = static_cast<qint64>(trailer.U64());
  c->appended = trailer.U64();
  for (auto& t : c->tables) t.count_after = trailer.U32();
  for (auto& t : c->tables) {
    const uint64_t n = t.recnos.size() + (t.count_after > t.count_before ? t.count_after - t.count_before : 0);
    if (!trailer.Need(8 * n)) break;
    for (uint64_t k = 0; k < n && trailer.ok(); ++k) t.after.push_back(trailer.U64());
  }
  if (!trailer.ok()) return trailer.Damaged("its trailer is cut short");
  // The trailer's own checksum follows it, and nothing after that.
  size_t trailer_length = 16 + 4 * c->tables.size();
  for (const auto& t : c->tables) trailer_length += 8 * t.after.size();
  if (trailer_at + trailer_length + 8 != bytes.size()) {
    return trailer.Damaged("its trailer is not as long as its records need");
  }
  if (Hash(bytes.data() + trailer_at, trailer_length) !=
      DecodeFixed64(bytes.data() + trailer_at + trailer_length)) {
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
