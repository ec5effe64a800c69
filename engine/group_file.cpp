/*
 * Turns a GroupFile into bytes and back, and stores it through a FileSystem. Encode builds the
 * payload of state, table stamp and tag entries, then puts the magic, the payload length and its
 * CRC-32 ahead of it. Decode checks those three before walking the payload with a bounds-checked
 * Reader, and accepts the first layout too. Read loads the whole file and hands it to Decode.
 * Write saves Encode's bytes under a temporary name and renames them over the real one, so a
 * reader finds either the old file or the new one whole.
 */
#include "engine/group_file.h"

#include <cstring>

#include "engine/coding.h"

namespace kpr {
namespace {

constexpr char kMagic[] = "KPRCGP2\n";
// The older magic; its tag entries end after the version, so Decode reads them without index size
// and time.
constexpr char kMagicV1[] = "KPRCGP1\n";  // no index file stamps
constexpr size_t kMagicSize = 8;

// A length-prefixed string: a u16 byte count, then the bytes, as Reader::Str reads it back.
void PutString(std::string* dst, const std::string& s) {
  PutFixed16(dst, static_cast<uint16_t>(s.size()));
  dst->append(s);
}

// Sequential reader over the payload. Every getter checks that enough bytes remain before reading
// and returns false instead of reading past the end, which Decode reports as a short header or
// entry.
class Reader {
 public:
  Reader(const std::string& bytes, size_t pos) : bytes_(bytes), pos_(pos) {}
  bool U8(uint8_t* v) {
    if (pos_ + 1 > bytes_.size()) return false;
    *v = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool U16(uint16_t* v) {
    if (pos_ + 2 > bytes_.size()) return false;
    *v = DecodeFixed16(&bytes_[pos_]);
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (pos_ + 4 > bytes_.size()) return false;
    *v = DecodeFixed32(&bytes_[pos_]);
    pos_ += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    if (pos_ + 8 > bytes_.size()) return false;
    *v = DecodeFixed64(&bytes_[pos_]);
    pos_ += 8;
    return true;
  }
  bool Str(std::string* s) {
    uint16_t n;
    // The length prefix and the bytes it counts must both fit; a length reaching past the end
    // fails.
    if (!U16(&n) || pos_ + n > bytes_.size()) return false;
    s->assign(bytes_, pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t pos_;
};

}  // namespace

std::string GroupFile::Encode() const {
  std::string payload;
  payload.push_back(open_for_writing ? 1 : 0);
  PutFixed64(&payload, table_size);
  PutFixed64(&payload, static_cast<uint64_t>(table_mtime));
  PutFixed16(&payload, static_cast<uint16_t>(tags.size()));
  for (const auto& t : tags) {
    PutString(&payload, t.name);
    PutString(&payload, t.file);
    PutString(&payload, t.expression);
    PutString(&payload, t.filter);
    payload.push_back(t.unique ? 1 : 0);
    payload.push_back(t.descending ? 1 : 0);
    PutFixed32(&payload, t.version);
    PutFixed64(&payload, t.index_size);
    PutFixed64(&payload, static_cast<uint64_t>(t.index_mtime));
  }
  // The header is built after the payload because its length and checksum depend on it; a table
  // with no tags gives a 19-byte payload and a 35-byte file.
  std::string out(kMagic, kMagicSize);
  PutFixed32(&out, static_cast<uint32_t>(payload.size()));
  PutFixed32(&out, Crc32(payload.data(), payload.size()));
  return out + payload;
}

Status GroupFile::Decode(const std::string& path, const std::string& bytes, GroupFile* out) {
  auto bad = [&](const char* why) {
    return Status::Corruption(path + ": damaged group file (" + why + ")");
  };
  // Sixteen bytes of header are needed before the magic, length and checksum can be read.
  if (bytes.size() < 16) return bad("not a group file");
  const bool v1 = std::memcmp(bytes.data(), kMagicV1, kMagicSize) == 0;
  if (!v1 && std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) return bad("not a group file");
  const uint32_t len = DecodeFixed32(&bytes[8]);
  // The stated length must account for every byte after the header, so a cut-off or padded file
  // fails here before the checksum is computed.
  if (bytes.size() != 16 + static_cast<size_t>(len)) return bad("wrong length");
  if (Crc32(bytes.data() + 16, len) != DecodeFixed32(&bytes[12])) return bad("checksum mismatch");
  Reader r(bytes, 16);
  GroupFile g;
  uint8_t state;
  uint64_t mtime;
  uint16_t n;
  if (!r.U8(&state) || !r.U64(&g.table_size) || !r.U64(&mtime) || !r.U16(&n)) {
    return bad("short header");
  }
  g.open_for_writing = state != 0;
  g.table_mtime = static_cast<int64_t>(mtime);
  for (uint16_t i = 0; i < n; ++i) {
    TagDef t;
    uint8_t unique, descending;
    // Stays 0 for first-layout files, and index_size keeps TagDef's 0, so both read as unknown.
    uint64_t index_mtime = 0;
    if (!r.Str(&t.name) || !r.Str(&t.file) || !r.Str(&t.expression) || !r.Str(&t.filter) ||
        !r.U8(&unique) || !r.U8(&descending) || !r.U32(&t.version) ||
        (!v1 && (!r.U64(&t.index_size) || !r.U64(&index_mtime)))) {
      return bad("short tag entry");
    }
    t.index_mtime = static_cast<int64_t>(index_mtime);
    t.unique = unique != 0;
    t.descending = descending != 0;
    g.tags.push_back(std::move(t));
  }
  // Bytes left after the last counted tag mean the count and the content disagree.
  if (!r.AtEnd()) return bad("trailing bytes");
  *out = std::move(g);
  return Status::OK();
}

Status GroupFile::Read(FileSystem* fs, const std::string& path, GroupFile* out) {
  std::unique_ptr<File> f;
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadOnly, &f));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(f->Size(&size));
  // Group files over 1 MiB (1u << 20 bytes) are taken as damaged rather than read into memory.
  if (size > (1u << 20)) return Status::Corruption(path + ": damaged group file (too large)");
  std::string bytes(size, '\0');
  KPR_RETURN_IF_ERROR(ReadExact(f.get(), 0, bytes.size(), bytes.data()));
  return Decode(path, bytes, out);
}

Status GroupFile::Write(FileSystem* fs, const std::string& path) const {
  const std::string bytes = Encode();
  const std::string temp = path + ".new";
  {
    std::unique_ptr<File> f;
    KPR_RETURN_IF_ERROR(CreateTempFile(fs, temp, &f));
    Status s = f->Write(0, bytes.data(), bytes.size());
    if (s.ok()) s = f->Sync();
    if (!s.ok()) {
      // The file is closed before it is removed.
      f.reset();
      (void)fs->Remove(temp);  // best effort: the failure to tell is s
      return s;
    }
  }
  // The rename replaces path only after the new bytes are synced, so a failure before this point
  // leaves the old group file as it was.
  Status s = fs->Rename(temp, path);
  if (!s.ok()) {
    (void)fs->Remove(temp);  // best effort: the failure to tell is s
    return s;
  }
  // Syncing the directory makes the rename itself durable.
  return fs->SyncDir(DirName(path));
}

}  // namespace kpr
