// An open table: the current record, field access, positioning in record
// order or in the order of a selected index tag, and the upkeep of every
// open tag as records change.
//
// Positioning results: kOnRecord (0), kNotExact (2: a seek found no exact
// key and stopped on the next one), kEndOfFile (3), each with the failure
// that stopped the call, if one did (Positioned). At end of file the
// current record is a blank phantom numbered record_count + 1. Skipping back
// past the first record stays on it and reports kEndOfFile with Bof() true.
//
// A changed current record is written, and the tags brought up to date, when
// the table moves to another record, on Flush and on close.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/file.h"
#include "engine/group_file.h"
#include "engine/key_expression.h"
#include "engine/ntx_index.h"

namespace kpr {

// What a table needs of the set of tables it was opened in.
struct TableContext {
  FileSystem* fs = nullptr;
  bool exclusive = false;                     // others may not write while it is open
  std::vector<std::string>* notes = nullptr;  // where repairs are told (may be null)
};

// Where a positioning call left the table, or why it failed: a failed call
// leaves the table at end of file with the failure, so that a walk that
// stops there can tell a read error from the end of the table.
class [[nodiscard]] Positioned {
 public:
  Positioned(int result) : result_(result) {}  // NOLINT: the engine's result codes
  Positioned(Status failure);                  // NOLINT: at end of file, failed

  int result() const { return result_; }
  const Status& status() const { return status_; }
  bool ok() const { return status_.ok(); }
  // Whether the call succeeded and left the table as `result` says.
  bool operator==(int result) const { return status_.ok() && result_ == result; }

 private:
  int result_;
  Status status_;
};
std::ostream& operator<<(std::ostream& out, const Positioned& p);

// An index tag open on a table.
struct Tag {
  TagDef def;
  std::string path;  // the .ntx file
  KeyExpression expression;
  bool skip_deleted = false;  // the filter ".NOT. DELETED()"
  std::unique_ptr<NtxIndex> index;
  bool repaired = false;  // rebuilt after failing in use (once per open)
};

class Table {
 public:
  static constexpr int kOnRecord = 0;
  static constexpr int kNotExact = 2;
  static constexpr int kEndOfFile = 3;

  ~Table();

  const std::string& name() const { return name_; }
  const std::string& path() const { return dbf_->path(); }
  // The file name as the user knows it ("INC5.dbf"), for messages.
  std::string file_name() const;

  // Fields. FieldIndex is -1 when the table has no such field.
  const std::vector<DbfField>& fields() const { return dbf_->fields(); }
  int FieldIndex(std::string_view name) const;

  // Tags. FindTag compares names without regard to case; nullptr when none.
  Tag* FindTag(std::string_view name);
  // nullptr selects record order.
  void SelectTag(Tag* tag);
  Tag* selected_tag() const { return order_; }
  const std::vector<std::unique_ptr<Tag>>& tags() const { return tags_; }
  // Why the tags could not all be opened (empty when they were).
  const std::string& index_problem() const { return index_problem_; }

  // Opens the table file at path (name: the table's name, without
  // extension) and, when open_group, the group file of its name with its
  // tags; a group that cannot be opened leaves the tags out and says why in
  // index_problem() and the notes.
  static Status Open(const TableContext& context, const std::string& path, std::string name,
                     bool writable, bool open_group, std::unique_ptr<Table>* out);
  // Writes what is pending and releases the files.
  Status Close();

  // Positioning; each returns one of the results above, or the failure
  // (then at end of file).
  Positioned Top();
  Positioned Bottom();
  Positioned Skip(long n = 1);
  Positioned Go(uint32_t recno);
  // key: leading characters of the selected tag's key (UTF-8).
  Positioned Seek(std::string_view key);

  // The record numbers of every record in the selected tag's order, read
  // from the index alone (a pending change is written first). For callers
  // that then read the fields they need in record order: on a table larger
  // than the record cache that is far cheaper than reading every record in
  // key order. The current record does not change.
  // REQUIRES: a tag is selected.
  Status OrderedRecNos(std::vector<uint32_t>* out);
  // The same for the items whose keys, cut to low.size(), are >= low and,
  // cut to high.size(), <= high ("" leaves that end open), at most `limit`
  // of them: *more (may be null) says the range held more, and *out then
  // holds the first `limit`. For a search that reads few records of a
  // large table where its keys can name them.
  Status KeyRangeRecNos(std::string_view low, std::string_view high, size_t limit,
                        std::vector<uint32_t>* out, bool* more);

  // Calls fn for the records listed (ascending record numbers, each within
  // the table), deleted ones included, read as DbfTable::ReadListed reads
  // them (a pending change is written first); fn returns false to stop. The
  // current record does not change.
  Status ReadListed(const std::vector<uint32_t>& recnos,
                    const std::function<bool(uint32_t recno, const char* record)>& fn);

  // Calls fn for every record in record order, deleted ones included, read
  // in large chunks past the record cache (a pending change is written
  // first); fn returns false to stop. The current record does not change.
  Status ScanRecords(const std::function<bool(uint32_t recno, const char* record)>& fn);

  uint32_t RecNo() const { return recno_; }
  uint32_t RecCount() const { return dbf_->record_count() + (appending_ ? 1 : 0); }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }

  // The current record.
  bool Deleted() const { return !eof_ && record_[0] == '*'; }
  Status Delete();
  Status Recall();
  // Makes a new blank record, numbered RecCount(), current. It reaches the
  // file whole, with whatever was set in it, when it is committed (on a
  // move, Flush or close), so a crash in between leaves no blank record
  // behind. Refused at once when the table could not take it.
  Status AppendBlank();
  // Rereads the table's header and the current record from the file.
  Status Refresh();
  // Writes the current record if it changed and updates the tags.
  Status Flush();
  // The current record's bytes as changed so far, and putting such an image
  // back (to undo assignments that must not stand alone).
  const std::string& image() const { return record_; }
  void RestoreImage(const std::string& image);

  // Field values of the current record (blank at end of file).
  std::string Text(int field) const;          // UTF-8, blank-padded as stored
  std::string_view RawText(int field) const;  // stored bytes
  int64_t Long(int field) const;
  double Double(int field) const;
  bool True(int field) const;

  // Assignments. Text is cut to the field's width; a number that does not
  // fit its field is refused with InvalidArgument naming the table, record
  // and field, and the record is left unchanged.
  Status SetText(int field, std::string_view utf8);
  Status SetLong(int field, int64_t value);
  Status SetDouble(int field, double value);
  Status SetLogical(int field, bool value);

  // Many records at once, for changes that touch thousands: the records
  // are written in record order in large pieces (DbfTable::WriteMany,
  // AppendMany), and each open tag is brought up to date once at the end:
  // the keys that changed are removed and inserted in key order, or the
  // tag is rebuilt when that is cheaper (a large share of the table). A
  // record whose keys and deletion mark stay as they were costs its tags
  // nothing. A pending change of the current record is written first; the
  // table is left at end of file. A failed write leaves the tags untrusted
  // until the next open rebuilds them, as any failed write does.
  //
  // WriteRecords: recnos ascending, each once; images holds their new bytes
  // (record_length() apiece) in that order.
  Status WriteRecords(const std::vector<uint32_t>& recnos, std::string_view images);
  // AppendRecords: images holds whole records; *first receives the number
  // of the first appended. See DbfTable::AppendMany for what a crash
  // part-way leaves.
  Status AppendRecords(std::string_view images, uint32_t* first);
  // Both at once, the tags brought up to date in one pass: where the
  // written records leave a tag's keys and the appended ones join it in
  // the same stretch (a change that replaces records by new ones), the
  // pages take the new keys as the old ones go instead of emptying first
  // and filling again.
  Status WriteAndAppendRecords(const std::vector<uint32_t>& recnos, std::string_view images,
                               std::string_view appended, uint32_t* first);
  // Makes the assignments of `assign` (SetText and the like, on this table)
  // to *image (record_length() bytes) instead of the current record: for
  // composing the records of AppendRecords with the checks of every
  // assignment. A pending change of the current record is written first;
  // the table is left at end of file.
  Status Compose(std::string* image, const std::function<Status()>& assign);

  // Removes the records marked deleted (Pack) or all records (Zap): a new
  // file is written and swapped in, then every open tag is rebuilt.
  Status Pack();
  Status Zap();

  // Creates the group file group_name.cgp with the given tags, building
  // each index from the table; the new tags replace the open ones. A tag
  // whose name was open already keeps its Tag object, so pointers to it
  // stay valid; pointers to the other open tags do not.
  // overwrite false: existing files are not replaced (InvalidArgument).
  Status CreateIndex(const std::string& group_name, const std::vector<TagDef>& defs,
                     bool overwrite);

  // Rebuilds the given open tags from the table.
  Status RebuildTags(const std::vector<Tag*>& tags);

  DbfTable* dbf() { return dbf_.get(); }

 private:
  Table(const TableContext& context, std::string name);

  Status OpenFile(const std::string& path, bool writable);
  // A stale tag is rebuilt when the table may be written, else left out.
  Status OpenGroup();
  void AddNote(std::string note);

  Positioned Fail(const Status& s);
  Positioned GoToEnd(bool first);
  Status Commit();
  Status BeginWrite();
  Status LoadRecord(uint32_t recno);
  void SetEof();
  Positioned PositionAt(const NtxPosition& pos);
  Status SyncPosition();
  Status OrderUsable() const;
  Status CheckField(int field) const;
  Status PutField(int field, const std::string& bytes);
  template <typename Format>
  Status PutNumber(int field, const std::string& shown, Format&& format);
  Status RewriteFile(bool keep_live);
  Status BuildTags(const std::vector<Tag*>& tags);
  bool RepairTag(Tag* tag, const Status& failure);
  Status CheckPosition(const NtxPosition& pos) const;
  Status SyncForStamp();
  Status WriteGroup();
  std::string TagKey(const Tag& tag, const std::string& record) const;
  class KeyChanges;
  Status ApplyKeyChanges(KeyChanges& changes);
  bool InTag(const Tag& tag, const std::string& record) const;

  TableContext context_;
  std::string name_;
  std::unique_ptr<DbfTable> dbf_;
  std::unique_ptr<FileLock> lock_;
  std::string group_path_;  // "" when the table has no group file
  GroupFile group_;
  std::vector<std::unique_ptr<Tag>> tags_;
  Tag* order_ = nullptr;
  std::string index_problem_;

  uint32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = false;
  std::string record_;    // current record as changed
  std::string original_;  // current record as stored and indexed
  bool original_indexed_ = true;  // false for a fresh append not yet in the tags
  bool dirty_ = false;
  bool appending_ = false;  // the current record is new and not yet in the file
  NtxPosition pos_;       // place in order_'s index, when pos_valid_
  bool pos_valid_ = false;

  bool writing_ = false;  // the group file is marked open for writing
  bool failed_ = false;   // a write failed: the tags stay marked untrusted
};

}  // namespace kpr
