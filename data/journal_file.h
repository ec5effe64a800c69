// The journal file, little-endian (engine/coding.h):
//
//   offset  size  meaning
//   0       8     magic "KPRJNL3\n" ("KPRJNL2\n": the same without the
//                 checks of the body's parts, still read)
//   8       1     state: 'U' the change is writing, 'F' finished (it may be
//                 undone), 'R' an undo is putting the records back
//   9       3     zero
//   12      4     tables
//   16      8     before-images
//   24      8     body length: the bytes between this header and the trailer
//   32      8     checksum of the body (JournalHash, 64 bits)
//   40      8     when the change began, ms since 1970 (UTC)
//   48            body, each part followed by a u64 check, the JournalHash
//                 of that part's bytes:
//                   name: u32 length, UTF-8 bytes; check
//                   per table: u32 name length, name (as opened, "EXP5");
//                     u32 record length; u32 records before the change;
//                     u32 images; check; per image: u32 record number, the
//                     bytes of the record before the change, check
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
// next pack, so record numbers stay as the indexes know them). A batch
// append cut short may leave several records past a table's count; the
// rollback recounts such a table first (DbfTable::Recount), but only when
// every record of before the change is still in the file and counted.
//
// The checks of the parts let a journal damaged outside the program (a
// flipped bit, a bad sector) still be trusted where it holds: the rollback
// of a change that did not finish puts back every before-image whose check
// holds, and names the records whose image was damaged
// (journal_salvage.h).
//
// The file's format and the shapes the journal's parts share: reading and
// checking a journal, its checksum, writing its fields in large pieces.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/coding.h"
#include "engine/file.h"
#include "engine/large_buffer.h"
#include "engine/status.h"

namespace kpr {

class DataStore;

namespace journal {

constexpr char kMagic[8] = {'K', 'P', 'R', 'J', 'N', 'L', '3', '\n'};
constexpr char kMagicV2[8] = {'K', 'P', 'R', 'J', 'N', 'L', '2', '\n'};
constexpr size_t kCheckSize = 8;
constexpr size_t kHeaderSize = 48;
constexpr char kWriting = 'U';
constexpr char kFinished = 'F';
constexpr char kUndoing = 'R';
constexpr const char* kTempName = "KPRUNDO.TMP";
constexpr size_t kChunk = 1u << 20;

// Moves whenever this process writes, finishes or removes a journal, so a
// data store knows when to look for an undo again.
uint64_t Generation();
void MoveGeneration();

// The journal's checksum and record hash: FNV-1a's multiply taken over
// 8-byte words (a byte at a time costs a multiply per byte, too slow for
// the tens of megabytes an archive remembers), the high half folded into
// the low after each word so that every bit reaches every other, and the
// length mixed in last. The value does not depend on how the bytes are
// split between calls to Add.
class JournalHash {
 public:
  void Add(const char* p, size_t n) {
    length_ += n;
    while (n > 0 && fill_ != 0) {
      Take(static_cast<unsigned char>(*p++));
      --n;
    }
    for (; n >= 8; p += 8, n -= 8) Mix(DecodeFixed64(p));
    while (n > 0) {
      Take(static_cast<unsigned char>(*p++));
      --n;
    }
  }
  uint64_t Value() const {
    uint64_t h = h_;
    if (fill_ != 0) h = Mixed(h, pending_);
    return Mixed(h, length_);
  }

 private:
  static uint64_t Mixed(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x100000001b3ULL;
    return h ^ (h >> 32);
  }
  void Mix(uint64_t word) { h_ = Mixed(h_, word); }
  void Take(unsigned char byte) {
    pending_ |= uint64_t{byte} << (8 * fill_);
    if (++fill_ == 8) {
      Mix(pending_);
      pending_ = 0;
      fill_ = 0;
    }
  }
  uint64_t h_ = 0xcbf29ce484222325ULL;
  uint64_t pending_ = 0;  // the bytes of a word not yet whole, low first
  unsigned fill_ = 0;
  uint64_t length_ = 0;
};

inline uint64_t Hash(const char* p, size_t n) {
  JournalHash f;
  f.Add(p, n);
  return f.Value();
}
inline uint64_t Hash(const std::string& bytes) { return Hash(bytes.data(), bytes.size()); }

struct JournalTable {
  std::string name;
  uint32_t record_length = 0;
  uint32_t count_before = 0;
  uint32_t count_after = 0;
  std::vector<uint32_t> recnos;
  LargeBuffer images;            // before-images, in the order of recnos
  std::vector<uint64_t> after;   // hashes: images, then appended records
  std::vector<bool> seen;        // by record number, while remembering
  // While the change writes: which of `after` ChangeJournal::Write has
  // hashed from what it wrote (Finish reads only the others), and where a
  // record number's image lies in recnos when they are not in order.
  std::vector<bool> known;        // by place in recnos
  bool in_order = true;           // recnos ascending
  std::vector<uint32_t> slot;     // by record number, only when not in order
  size_t cursor = 0;              // in ordered recnos: where the last write ended
  std::vector<uint64_t> appended;  // records appended, in order
  bool appended_known = true;
  std::string image(size_t i) const {
    return std::string(images.data() + i * record_length, record_length);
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
  // Starts a part whose check Check() writes.
  void Mark() { part_ = JournalHash(); }
  void Check() { U64(part_.Value()); }
  void Put(const char* p, size_t n) {
    hash_.Add(p, n);
    part_.Add(p, n);
    buffer_.append(p, n);
    length_ += n;
    if (buffer_.size() >= kChunk) Drain();
  }
  Status Finish() {
    Drain();
    return status_;
  }
  uint64_t length() const { return length_; }
  uint64_t hash() const { return hash_.Value(); }

 private:
  void Drain() {
    if (status_.ok() && !buffer_.empty()) status_ = file_->Write(offset_, buffer_.data(), buffer_.size());
    offset_ += buffer_.size();
    buffer_.clear();
  }
  File* file_;
  uint64_t offset_;
  uint64_t length_ = 0;
  LargeBuffer buffer_;
  JournalHash hash_;
  JournalHash part_;
  Status status_;
};

std::string JournalPath(DataStore& store);

// The most a journal of the tables of dir can take: each record once with
// its number, and a hash of it in the trailer, for every table. A length
// past this is no journal of ours (a sparse or forged file), and is
// refused before anything is allocated for it.
uint64_t MostJournalBytes(FileSystem* fs, const std::string& dir);

// Reads the journal; with whole false only the header, the name and the
// trailer's times and counts (the images are neither read nor checked).
// NotFound when there is none, Corruption when it is damaged.
Status ReadContents(FileSystem* fs, const std::string& path, bool whole, Contents* c);

// Sets the state byte and syncs.
Status WriteState(FileSystem* fs, const std::string& path, char state);

// Removes the journal and makes its removal durable.
Status RemoveJournal(FileSystem* fs, const std::string& path);

}  // namespace journal
}  // namespace kpr
