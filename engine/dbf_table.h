// Record-level access to one dBASE table file: read, write and append raw
// records. Field values, the current record and indexes live above, in Table.
//
// Crash safety: an append writes the record and the end-of-file byte before
// the header's record count, so a crash leaves at worst an unused record
// past the count. The count's changed bytes are written most significant
// first, so even a write cut short within the count never leaves it below
// the old count. Whole-file rewrites go through DbfWriter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/block_cache.h"
#include "engine/dbf_header.h"
#include "engine/file.h"

namespace kpr {

class DbfTable {
 public:
  static constexpr size_t kDefaultCacheBytes = 64u << 20;

  // Opens an existing table. When the header's record count disagrees with
  // the file's size, warning() says so and the records both agree on are
  // used. Only two disagreements are left by our own writes, and they are
  // mended: one whole record past the count (an append cut off before its
  // count was written: not counted, the next append takes its place) and a
  // count torn between its old and new value while it was raised (set to
  // the records present, on a writable open). Any other disagreement means
  // the header no longer describes the file (records past the count, a file
  // cut short, a wrong record length): damage() names the file and both
  // counts, and every write is refused with it, so no record can be lost to
  // a count written lower. A counted record that was never written (a hole
  // in a sparse file) is Corruption on any open.
  static Status Open(FileSystem* fs, const std::string& path, bool writable,
                     std::unique_ptr<DbfTable>* table);

  // Sets the header's record count to the whole records the file holds: the
  // deliberate mending of a count that disagrees with the file. Refused
  // (Corruption, nothing written) unless every record, counted or not,
  // starts with a deletion mark, which a wrong record length would upset.
  // *done says what was changed.
  static Status Recount(FileSystem* fs, const std::string& path, std::string* done);

  const std::string& path() const { return file_->path(); }
  const DbfHeader& header() const { return header_; }
  const std::vector<DbfField>& fields() const { return header_.fields; }
  uint32_t record_count() const { return header_.record_count; }
  uint16_t record_length() const { return header_.record_length; }
  bool writable() const { return writable_; }
  const std::string& warning() const { return warning_; }
  // True when the only disagreement is one whole record past the count: an
  // append that did not finish, whose record is not in the table and will
  // be written over (see warning()).
  bool uncounted_record() const {
    return damage_.empty() && records_in_file_ == static_cast<uint64_t>(header_.record_count) + 1;
  }
  // Whole records the file holds past the header, counted or not.
  uint64_t records_in_file() const { return records_in_file_; }
  // The record count the header holds, whatever was made of it.
  uint32_t stored_count() const { return stored_count_.value_or(header_.record_count); }
  // OK when the record length is what the fields need (their widths and
  // the deletion mark); else Corruption naming the file and both lengths.
  // Another program's file that disagrees is not read as laid out.
  Status CheckRecordLength() const;
  // Why the table must not be written; empty when it may.
  const std::string& damage() const { return damage_; }

  // REQUIRES: 1 <= recno <= record_count(); dst holds record_length() bytes.
  Status Read(uint32_t recno, char* dst);
  // REQUIRES: 1 <= recno <= record_count().
  Status Write(uint32_t recno, const char* src);
  // Appends a record and raises the count; *recno receives its number.
  Status Append(const char* src, uint32_t* recno);

  // Replaces many records: recnos ascending, each once (1 <= recno <=
  // record_count()); src holds their new bytes in that order. Neighbours a
  // page or less apart go out in one write of up to about a megabyte, the
  // records between them rewritten with the bytes they hold (the system
  // writes that page back whole anyway). before(i, bytes) is given each
  // record's bytes as they were, just before its write.
  Status WriteMany(const std::vector<uint32_t>& recnos, const char* src,
                   const std::function<void(size_t i, const char* old)>& before);
  // Appends n records in large writes, then raises the count once; *first
  // receives the number of the first. Unlike Append, a crash or a failed
  // write part-way may leave several whole records past the count, which
  // Open then reports as damage: only for a caller that can mend that
  // (the change journal recounts and marks them deleted).
  Status AppendMany(const char* src, uint32_t n, uint32_t* first);

  // Calls fn for every record in record order, reading in large chunks.
  // Stops early when fn returns false.
  Status Scan(const std::function<bool(uint32_t recno, const char* record)>& fn);
  // The same for the records listed (ascending, each within the table):
  // a stretch of the file where they lie close together is read in one
  // piece as Scan reads it; one that holds few of them, record by record
  // (a read of its own costs about what copying fifty records of a piece
  // does). InvalidArgument naming the file for a record number out of
  // order or past the table.
  Status ReadListed(const std::vector<uint32_t>& recnos,
                    const std::function<bool(uint32_t recno, const char* record)>& fn);

  // Writes the last-update date when anything was written since opening.
  Status Flush();
  // Flush, then forces what was written to stable storage.
  Status Sync();
  // Rereads the header and drops cached records.
  Status Refresh();

  void set_cache_bytes(size_t bytes) { cache_->set_capacity(bytes); }
  // The header exactly as stored (header_length bytes).
  Status RawHeader(std::string* bytes);

 private:
  DbfTable() = default;
  Status WriteCount();
  uint64_t RecordOffset(uint32_t recno) const {
    return header_.header_length + static_cast<uint64_t>(recno - 1) * header_.record_length;
  }
  Status LoadHeader();
  Status CheckLastRecord();

  std::unique_ptr<File> file_;
  std::unique_ptr<BlockCache> cache_;
  DbfHeader header_;
  bool writable_ = false;
  bool modified_ = false;
  std::string warning_;
  std::string damage_;  // why the table must not be written ("": it may)
  bool torn_count_ = false;  // the count is a torn raise to the records present
  uint64_t records_in_file_ = 0;
  // The record count as the file holds it (it differs from the header's
  // when the file was found inconsistent); unknown after a failed write.
  std::optional<uint32_t> stored_count_;
};

// Writes a whole new table file under a temporary name and swaps it in:
// Finish() writes the end-of-file byte and the final count, flushes the file
// to disk and renames it over `path`. Until then `path` is untouched; an
// abandoned writer removes its temporary file.
class DbfWriter {
 public:
  ~DbfWriter();
  // header_bytes: the whole header as it is to be written (EncodeDbfHeader,
  // or the raw header of a table being rewritten); its date and record count
  // are set here and by Finish().
  static Status Start(FileSystem* fs, const std::string& path, std::string header_bytes,
                      uint16_t record_length, std::unique_ptr<DbfWriter>* writer);
  Status Add(const char* record);
  Status Finish();
  uint32_t count() const { return count_; }

 private:
  DbfWriter() = default;
  Status FlushBuffer();

  FileSystem* fs_ = nullptr;
  std::string path_;
  std::string temp_path_;
  std::unique_ptr<File> file_;
  std::string header_bytes_;
  uint16_t record_length_ = 0;
  std::string buffer_;
  uint64_t offset_ = 0;
  uint32_t count_ = 0;
  bool finished_ = false;
};

// Today's date for table headers: {year, month, day} in local time.
void TodayForHeader(int* year, int* month, int* day);

}  // namespace kpr
