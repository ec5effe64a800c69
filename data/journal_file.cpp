// The change journal's file: reading and checking it, its state byte, its
// removal. The layout is described in journal_file.h.
#include "data/journal_file.h"

#include <algorithm>

#include "data/change_journal.h"
#include "data/data_store.h"

namespace kpr::journal {
namespace {

uint64_t g_generation = 1;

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

Status ReadWhole(FileSystem* fs, const std::string& path, std::string* out) {
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(f->Size(&size));
  out->assign(size, '\0');
  return ReadExact(f.get(), 0, size, out->data());
}

}  // namespace

uint64_t Generation() { return g_generation; }
void MoveGeneration() { ++g_generation; }

std::string JournalPath(DataStore& store) {
  return JoinPath(store.directory(), ChangeJournal::kFileName);
}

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
    if (Hash(bytes.data() + kHeaderSize, c->body_length) != body_hash) return header.Damaged();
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
  if (Hash(bytes.data() + trailer_at, trailer_length) !=
      DecodeFixed64(bytes.data() + trailer_at + trailer_length)) {
    return trailer.Damaged();
  }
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
