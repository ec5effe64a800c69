/*
 * Implements record access to a dBASE table file, and whole-file rewrites through a temporary
 * copy. Open and Refresh run LoadHeader, which derives the count in use from the header and the
 * file size and sets warning_, damage_ and torn_count_. Every write path refuses while damage_ is
 * set. Read and every write except Recount's count go through cache_, while Scan, ReadListed and
 * WriteMany's rereads read the file directly. Appends write records and the end-of-file byte
 * before WriteCount stores the raised count, and Flush stamps the date after any write.
 */
#include "engine/dbf_table.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/coding.h"
#include "engine/large_buffer.h"

namespace kpr {

void TodayForHeader(int* year, int* month, int* day) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  *year = tm.tm_year + 1900;
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
}

Status DbfTable::Open(FileSystem* fs, const std::string& path, bool writable,
                      std::unique_ptr<DbfTable>* out) {
  std::unique_ptr<DbfTable> t(new DbfTable);
  Status s = fs->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kReadOnly, &t->file_);
  // Only a failure other than NotFound on a writable open retries read-only. writable then turns
  // false, so every write is refused.
  if (!s.ok() && writable && !s.IsNotFound()) {
    // A read-only file (a table handed over by another program) still reads.
    if (fs->Open(path, OpenMode::kReadOnly, &t->file_).ok()) writable = false, s = Status::OK();
  }
  KPR_RETURN_IF_ERROR(s);
  t->writable_ = writable;
  t->cache_ = std::make_unique<BlockCache>(t->file_.get(), kDefaultCacheBytes);
  // LoadHeader must run first, because it sets the record count, possibly lowered to the records
  // present, whose last record CheckLastRecord reads.
  KPR_RETURN_IF_ERROR(t->LoadHeader());
  KPR_RETURN_IF_ERROR(t->CheckLastRecord());
  // A torn count is mended only on a writable open; read-only, the lower count stays in use
  // alongside the warning.
  if (t->writable_ && t->torn_count_) {
    // The append that raised the count had written its record; the count
    // write was cut off between its bytes.
    t->modified_ = true;
    KPR_RETURN_IF_ERROR(t->WriteCount());
    t->warning_ += " (count corrected)";
  }
  *out = std::move(t);
  return Status::OK();
}

namespace {

// True when `count` is what raising `to - 1` to `to` leaves if the write of
// the changed bytes (most significant first) stops part-way.
bool TornRaise(uint32_t count, uint32_t to) {
  // Example: the file holds 256 records, so from is 255. With kept 1, the high bytes of 256 and
  // the low byte of 255 give 0x1FF = 511, the count left when byte 1 was written and byte 0 was
  // not.
  if (to == 0) return false;
  const uint32_t from = to - 1;
  for (int kept = 1; kept <= 3; ++kept) {  // low bytes still holding `from`
    const uint32_t low = (1u << (8 * kept)) - 1;
    if (count == ((to & ~low) | (from & low))) return true;
  }
  return false;
}

}  // namespace

Status DbfTable::LoadHeader() {
  KPR_RETURN_IF_ERROR(DecodeDbfHeader(file_.get(), &header_));
  uint64_t size = 0;
  KPR_RETURN_IF_ERROR(file_->Size(&size));
  // Only whole records count. With header 129, record length 20 and 190 bytes, (190 - 129) / 20 =
  // 3, and the trailing end-of-file byte is dropped. record_length is at least 2 after decoding,
  // so the division is defined.
  const uint64_t in_file =
      size > header_.header_length ? (size - header_.header_length) / header_.record_length : 0;
  const uint32_t count = header_.record_count;
  records_in_file_ = in_file;
  warning_.clear();
  damage_.clear();
  torn_count_ = false;
  stored_count_ = count;
  if (in_file == count) return Status::OK();
  const std::string counts = path() + ": the header counts " + std::to_string(count) +
                             " records but the file holds " + std::to_string(in_file);
  // One extra record is an unfinished append: the count stays, no damage is set, and the next
  // append writes over that record.
  if (in_file == static_cast<uint64_t>(count) + 1) {
    warning_ = counts + "; using " + std::to_string(count) +
               " (the last one, left by an append that did not finish, is not counted)";
    return Status::OK();
  }
  // Otherwise the smaller count is used, and only a torn raise to the records present escapes
  // damage_.
  const uint64_t used = std::min<uint64_t>(in_file, count);
  warning_ = counts + "; using " + std::to_string(used);
  header_.record_count = static_cast<uint32_t>(used);
  if (in_file < count && TornRaise(count, static_cast<uint32_t>(in_file))) {
    torn_count_ = true;
  } else {
    damage_ = counts;
  }
  return Status::OK();
}

// A counted record must have been written: one of only NUL bytes is a hole
// (a sparse file, or a header whose count or lengths are wrong), and
// reading it would show blank records that were never there.
Status DbfTable::CheckLastRecord() {
  if (header_.record_count == 0) return Status::OK();
  // Only the last counted record is read, at the count LoadHeader may have lowered.
  std::string rec(header_.record_length, '\0');
  KPR_RETURN_IF_ERROR(ReadExact(file_.get(), RecordOffset(header_.record_count),
                                rec.size(), rec.data()));
  if (rec.find_first_not_of('\0') == std::string::npos) {
    return Status::Corruption(path() + ": damaged table: record " +
                              std::to_string(header_.record_count) +
                              " of the header's count holds no data (the count or the record "
                              "length in the header is wrong)");
  }
  return Status::OK();
}

Status DbfTable::Recount(FileSystem* fs, const std::string& path, std::string* done) {
  std::unique_ptr<DbfTable> t(new DbfTable);
  // Unlike Open, Recount has no read-only fallback and no CheckLastRecord, so a table marked as
  // damaged can still be recounted.
  KPR_RETURN_IF_ERROR(fs->Open(path, OpenMode::kReadWrite, &t->file_));
  t->writable_ = true;
  t->cache_ = std::make_unique<BlockCache>(t->file_.get(), kDefaultCacheBytes);
  KPR_RETURN_IF_ERROR(t->LoadHeader());
  const uint32_t stored = *t->stored_count_;
  if (t->records_in_file_ == stored) {
    *done = path + ": the header already counts the " + std::to_string(stored) +
            " records the file holds; nothing changed";
    return Status::OK();
  }
  if (t->records_in_file_ > UINT32_MAX) return Status::Corruption(path + ": too many records");
  const uint32_t in_file = static_cast<uint32_t>(t->records_in_file_);
  // Every record the new count takes in must look like one.
  t->header_.record_count = in_file;
  uint32_t bad = 0;
  KPR_RETURN_IF_ERROR(t->Scan([&](uint32_t recno, const char* rec) {
    if (rec[0] == ' ' || rec[0] == '*') return true;
    bad = recno;
    return false;
  }));
  if (bad != 0) {
    return Status::Corruption(path + ": record " + std::to_string(bad) +
                              " does not start with a deletion mark, so the header's record "
                              "length or layout is wrong; the count was left at " +
                              std::to_string(stored));
  }
  // All four bytes go straight to the file, bypassing the cache and WriteCount, and the count may
  // go down as well as up.
  char bytes[4];
  EncodeFixed32(bytes, in_file);
  KPR_RETURN_IF_ERROR(t->file_->Write(4, bytes, 4));
  KPR_RETURN_IF_ERROR(t->file_->Sync());
  *done = path + ": record count changed from " + std::to_string(stored) + " to " +
          std::to_string(in_file);
  return Status::OK();
}

Status DbfTable::CheckRecordLength() const {
  uint32_t need = 1;
  for (const DbfField& f : header_.fields) need += f.width;
  if (need == header_.record_length) return Status::OK();
  return Status::Corruption(path() + ": damaged table header (record length " +
                            std::to_string(header_.record_length) + " but its fields need " +
                            std::to_string(need) + ")");
}

Status DbfTable::Read(uint32_t recno, char* dst) {
  if (recno < 1 || recno > header_.record_count) {
    return Status::InvalidArgument(path() + ": no record " + std::to_string(recno));
  }
  return cache_->Read(RecordOffset(recno), header_.record_length, dst);
}

Status DbfTable::Write(uint32_t recno, const char* src) {
  // These checks run before modified_ is set, so a refused write leaves the date unchanged.
  if (!damage_.empty()) return Status::Corruption(damage_ + " (nothing was written)");
  if (!writable_) return Status::IOError(path() + ": the table is open for reading only");
  if (recno < 1 || recno > header_.record_count) {
    return Status::InvalidArgument(path() + ": no record " + std::to_string(recno));
  }
  modified_ = true;
  return cache_->Write(RecordOffset(recno), src, header_.record_length);
}

Status DbfTable::Append(const char* src, uint32_t* recno) {
  if (!damage_.empty()) return Status::Corruption(damage_ + " (nothing was written)");
  if (!writable_) return Status::IOError(path() + ": the table is open for reading only");
  if (header_.record_count == UINT32_MAX) return Status::IOError(path() + ": table is full");
  const uint32_t n = header_.record_count + 1;
  // The record and a fresh end-of-file byte go out in one write at position count + 1, covering
  // any record an unfinished append left there.
  std::string rec(src, header_.record_length);
  rec.push_back(0x1A);
  modified_ = true;
  KPR_RETURN_IF_ERROR(cache_->Write(RecordOffset(n), rec.data(), rec.size()));
  // The in-memory count is raised first because WriteCount encodes header_.record_count, and it is
  // restored if that write fails.
  header_.record_count = n;
  Status s = WriteCount();
  if (!s.ok()) {
    header_.record_count = n - 1;
    return s;
  }
  *recno = n;
  return Status::OK();
}

namespace {

// Untouched records between two listed ones, up to this many bytes of them, are reread and
// rewritten rather than splitting the write.
constexpr uint64_t kNeighbourGap = 4096;   // bytes of unchanged records rewritten
constexpr uint64_t kPieceBytes = 1u << 20;  // bytes per write

}  // namespace

Status DbfTable::WriteMany(const std::vector<uint32_t>& recnos, const char* src,
                           const std::function<void(size_t, const char*)>& before) {
  if (!damage_.empty()) return Status::Corruption(damage_ + " (nothing was written)");
  if (!writable_) return Status::IOError(path() + ": the table is open for reading only");
  const uint64_t len = header_.record_length;
  for (size_t i = 0; i < recnos.size(); ++i) {
    if (recnos[i] < 1 || recnos[i] > header_.record_count || (i > 0 && recnos[i] <= recnos[i - 1])) {
      return Status::InvalidArgument(path() + ": record numbers to write must ascend within the "
                                              "table (record " + std::to_string(recnos[i]) + ")");
    }
  }
  LargeBuffer piece;
  for (size_t first = 0; first < recnos.size();) {
    // The piece: from recnos[first] to recnos[last - 1].
    size_t last = first + 1;
    // Example with 100-byte records and recnos 10, 30, 90: the gap from 11 to 29 is 1900 bytes, so
    // 10 and 30 share a 2100-byte piece. The gap from 31 to 89 is 5900 bytes, so 90 starts a new
    // piece. A single record over a megabyte still forms its own piece.
    while (last < recnos.size() &&
           (recnos[last] - recnos[last - 1] - 1) * len <= kNeighbourGap &&
           (recnos[last] - recnos[first] + 1) * len <= kPieceBytes) {
      ++last;
    }
    const uint64_t start = RecordOffset(recnos[first]);
    piece.resize_for_overwrite((recnos[last - 1] - recnos[first] + 1) * len);
    // The piece is read from the file directly, so the bytes given to before, and those between
    // listed records, are as stored there.
    KPR_RETURN_IF_ERROR(ReadExact(file_.get(), start, piece.size(), piece.data()));
    for (size_t i = first; i < last; ++i) {
      char* at = piece.data() + (recnos[i] - recnos[first]) * len;
      before(i, at);
      std::memcpy(at, src + i * len, len);
    }
    modified_ = true;
    // A failure here leaves earlier pieces written and later ones unwritten.
    KPR_RETURN_IF_ERROR(cache_->Write(start, piece.data(), piece.size()));
    first = last;
  }
  return Status::OK();
}

Status DbfTable::AppendMany(const char* src, uint32_t n, uint32_t* first) {
  if (!damage_.empty()) return Status::Corruption(damage_ + " (nothing was written)");
  if (!writable_) return Status::IOError(path() + ": the table is open for reading only");
  // With nothing to write, *first is the number the next append would take, and the count is
  // untouched.
  if (n == 0) {
    *first = header_.record_count + 1;
    return Status::OK();
  }
  if (UINT32_MAX - header_.record_count < n) return Status::IOError(path() + ": table is full");
  const uint64_t len = header_.record_length;
  // Each piece holds at least one record, even when a record exceeds a megabyte.
  const uint32_t per_piece = static_cast<uint32_t>(std::max<uint64_t>(1, kPieceBytes / len));
  modified_ = true;
  LargeBuffer piece;
  for (uint32_t done = 0; done < n;) {
    const uint32_t k = std::min(per_piece, n - done);
    piece.clear();
    piece.append(src + done * len, k * len);
    if (done + k == n) piece.append("\x1A", 1);
    KPR_RETURN_IF_ERROR(cache_->Write(RecordOffset(header_.record_count + 1 + done), piece.data(),
                                      piece.size()));
    done += k;
  }
  *first = header_.record_count + 1;
  header_.record_count += n;
  Status s = WriteCount();
  if (!s.ok()) header_.record_count -= n;
  return s;
}

// Writes only the bytes of the count that change, the most significant
// first. Raising the count, each step then leaves a value at least the new
// count (the record is already in the file, so the smaller of count and
// file is the new count), and a write that fails before any byte changed
// leaves the old one: never a count that hides records, as a torn
// four-byte write could (255 -> 256 cut after its first byte reads 0).
Status DbfTable::WriteCount() {
  char now[4], was[4];
  EncodeFixed32(now, header_.record_count);
  // While stored_count_ is unknown after a failed write, every byte is written.
  if (stored_count_) EncodeFixed32(was, *stored_count_);
  for (int i = 3; i >= 0; --i) {
    // Example raising 255 to 256: the stored bytes FF 00 00 00 become 00 01 00 00. Bytes 3 and 2
    // are skipped, byte 1 is written, then byte 0.
    if (stored_count_ && now[i] == was[i]) continue;
    Status s = cache_->Write(4 + static_cast<uint64_t>(i), now + i, 1);
    if (!s.ok()) {
      // What the file holds is now unknown, so the next call rewrites all four bytes.
      stored_count_.reset();
      return s;
    }
  }
  stored_count_ = header_.record_count;
  return Status::OK();
}

Status DbfTable::Scan(const std::function<bool(uint32_t, const char*)>& fn) {
  const size_t len = header_.record_length;
  // Pieces of about 1 MB; a small table's one piece no larger than it.
  const uint32_t per_chunk = std::max<uint32_t>(
      1, std::min<uint32_t>(static_cast<uint32_t>((1u << 20) / len), header_.record_count));
  LargeBuffer buf;
  buf.resize_for_overwrite(per_chunk * len);  // each piece is read over whole
  // Example: 100-byte records give 10485 records per chunk, but a 50-record table reads all 50 at
  // once, and an empty table reads nothing.
  for (uint32_t first = 1; first <= header_.record_count; first += per_chunk) {
    const uint32_t n = std::min(per_chunk, header_.record_count - first + 1);
    KPR_RETURN_IF_ERROR(ReadExact(file_.get(), RecordOffset(first), n * len, buf.data()));
    for (uint32_t i = 0; i < n; ++i) {
      // fn returning false ends the scan with OK, not with an error.
      if (!fn(first + i, buf.data() + i * len)) return Status::OK();
    }
  }
  return Status::OK();
}

Status DbfTable::ReadListed(const std::vector<uint32_t>& recnos,
                            const std::function<bool(uint32_t, const char*)>& fn) {
  const size_t len = header_.record_length;
  const uint32_t per_piece = std::max<uint32_t>(1, static_cast<uint32_t>((1u << 20) / len));
  // A read of its own costs about what copying this much of a piece does
  // (measured on a file the system holds in memory).
  constexpr uint64_t kOneReadBytes = 16u << 10;
  for (size_t k = 0; k < recnos.size(); ++k) {
    if (recnos[k] < 1 || recnos[k] > header_.record_count || (k > 0 && recnos[k] <= recnos[k - 1])) {
      return Status::InvalidArgument(path() + ": record " + std::to_string(recnos[k]) +
                                     " listed out of order or past the table");
    }
  }
  LargeBuffer buf;
  buf.reserve(static_cast<size_t>(per_piece) * len);
  std::string one(len, '\0');
  for (size_t i = 0; i < recnos.size();) {
    // The listed records within one piece's reach of recnos[i].
    size_t j = i + 1;
    while (j < recnos.size() && recnos[j] - recnos[i] < per_piece) ++j;
    // The group holds the listed records less than per_piece past recnos[i], and span covers every
    // record from its first to its last.
    const uint64_t span = static_cast<uint64_t>(recnos[j - 1] - recnos[i] + 1) * len;
    // One read is used when the group's records, each valued at 16 KiB, cost at least the span.
    // With 100-byte records, 5 records over 50000 bytes (81920) are read together, but 2 over
    // 100000 bytes (32768) are read one by one.
    if ((j - i) * kOneReadBytes >= span) {
      buf.resize_for_overwrite(span);
      KPR_RETURN_IF_ERROR(ReadExact(file_.get(), RecordOffset(recnos[i]), span, buf.data()));
      for (size_t k = i; k < j; ++k) {
        if (!fn(recnos[k], buf.data() + static_cast<size_t>(recnos[k] - recnos[i]) * len)) return Status::OK();
      }
    } else {
      for (size_t k = i; k < j; ++k) {
        KPR_RETURN_IF_ERROR(ReadExact(file_.get(), RecordOffset(recnos[k]), len, one.data()));
        if (!fn(recnos[k], one.data())) return Status::OK();
      }
    }
    i = j;
  }
  return Status::OK();
}

Status DbfTable::Flush() {
  if (!modified_) return Status::OK();
  // Only the first four bytes, version and date, are written, because the count is kept by
  // WriteCount.
  TodayForHeader(&header_.year, &header_.month, &header_.day);
  const std::string prefix = EncodeDbfHeaderPrefix(header_);
  KPR_RETURN_IF_ERROR(cache_->Write(0, prefix.data(), 4));
  modified_ = false;
  return Status::OK();
}

Status DbfTable::Sync() {
  KPR_RETURN_IF_ERROR(Flush());
  if (!writable_) return Status::OK();
  return file_->Sync();
}

Status DbfTable::RawHeader(std::string* bytes) {
  // The buffer is sized by header_length as loaded, and the bytes come from the file rather than
  // from re-encoding header_.
  bytes->assign(header_.header_length, '\0');
  return ReadExact(file_.get(), 0, bytes->size(), bytes->data());
}

Status DbfTable::Refresh() {
  // Cached blocks are dropped before the header is reread. Unlike Open, neither CheckLastRecord
  // nor the torn-count mending runs.
  cache_->Clear();
  return LoadHeader();
}

DbfWriter::~DbfWriter() {
  if (!finished_ && fs_ != nullptr) {
    file_.reset();
    (void)fs_->Remove(temp_path_);  // best effort: an unfinished copy is never used
  }
}

Status DbfWriter::Start(FileSystem* fs, const std::string& path, std::string header_bytes,
                        uint16_t record_length, std::unique_ptr<DbfWriter>* out) {
  if (header_bytes.size() < 32 || record_length == 0) {
    return Status::InvalidArgument(path + ": bad table header");
  }
  std::unique_ptr<DbfWriter> w(new DbfWriter);
  w->fs_ = fs;
  w->path_ = path;
  w->temp_path_ = path + ".new";
  w->record_length_ = record_length;
  int year, month, day;
  TodayForHeader(&year, &month, &day);
  // The prefix gets today's date, a zero count and, as header length, the size of header_bytes, so
  // records follow the bytes given.
  header_bytes[1] = static_cast<char>(year - 1900);
  header_bytes[2] = static_cast<char>(month);
  header_bytes[3] = static_cast<char>(day);
  EncodeFixed32(&header_bytes[4], 0);
  EncodeFixed16(&header_bytes[8], static_cast<uint16_t>(header_bytes.size()));
  EncodeFixed16(&header_bytes[10], record_length);
  KPR_RETURN_IF_ERROR(CreateTempFile(fs, w->temp_path_, &w->file_));
  w->header_bytes_ = header_bytes;
  // The buffer starts with the header, so the first FlushBuffer writes it at offset 0.
  w->buffer_ = std::move(header_bytes);
  *out = std::move(w);
  return Status::OK();
}

Status DbfWriter::FlushBuffer() {
  KPR_RETURN_IF_ERROR(file_->Write(offset_, buffer_.data(), buffer_.size()));
  offset_ += buffer_.size();
  buffer_.clear();
  return Status::OK();
}

Status DbfWriter::Add(const char* record) {
  // record must hold record_length_ bytes. Records are buffered and written out once a megabyte
  // has built up.
  buffer_.append(record, record_length_);
  ++count_;
  if (buffer_.size() >= (1u << 20)) return FlushBuffer();
  return Status::OK();
}

Status DbfWriter::Finish() {
  // Order matters: first the records and end-of-file byte, then the real count over the zero at
  // byte 4, a sync, and only then the rename over path_.
  buffer_.push_back(0x1A);
  KPR_RETURN_IF_ERROR(FlushBuffer());
  char count[4];
  EncodeFixed32(count, count_);
  KPR_RETURN_IF_ERROR(file_->Write(4, count, 4));
  KPR_RETURN_IF_ERROR(file_->Sync());
  file_.reset();
  KPR_RETURN_IF_ERROR(fs_->Rename(temp_path_, path_));
  // finished_ is set only after the rename, so if Finish fails before then, the destructor removes
  // the temporary file.
  finished_ = true;
  return fs_->SyncDir(DirName(path_));
}

}  // namespace kpr
