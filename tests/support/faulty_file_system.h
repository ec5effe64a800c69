// A FileSystem over the real disk that starts failing after a budget of
// written bytes, as a full disk would: the write that crosses the budget
// writes what fits and reports an error (ENOSPC). Renames and syncs can be
// made to fail too, to stop an operation at each of its steps, and the whole
// disk can be made read-only (EROFS), as a write-protected medium is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/file.h"
#include "tests/support/forwarding_file_system.h"

namespace kpr::testing {

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // Bytes that may still be written; negative means no limit.
  void set_write_budget(int64_t bytes) { budget_ = bytes; }
  void set_fail_renames(bool fail) { fail_renames_ = fail; }
  // The rename after this many more fails, once; the others succeed (so
  // an operation's own putting back can be seen to work). Negative: none.
  void fail_rename_after(int renames) { rename_budget_ = renames; }
  // Every create, open for writing, rename and removal fails with EROFS.
  void set_read_only(bool read_only) { read_only_ = read_only; }
  // The same for the files directly in dir only, as for a write-protected
  // medium mounted there ("" for none): the rest of the disk is writable.
  void set_read_only_dir(std::string dir) { read_only_dir_ = std::move(dir); }
  // Reads of the file whose name is name (any directory) end at offset
  // at, as if the file ended there, while the file's size stays what it
  // is: a failing medium, or a read cut short. "" for none.
  void set_short_read(std::string name, uint64_t at) {
    short_read_name_ = std::move(name);
    short_read_at_ = at;
  }
  int64_t bytes_written() const { return written_; }
  // The offset where reads of path end; UINT64_MAX when they do not.
  uint64_t ReadLimit(const std::string& path) const {
    return !short_read_name_.empty() && BaseName(path) == short_read_name_ ? short_read_at_
                                                                           : UINT64_MAX;
  }

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;

  // Called by the files this file system opened.
  Status ChargeWrite(const std::string& path, size_t n, size_t* allowed);

 private:
  int64_t budget_ = -1;
  int64_t written_ = 0;
  bool fail_renames_ = false;
  int rename_budget_ = -1;
  bool read_only_ = false;
  std::string read_only_dir_;
  std::string short_read_name_;
  uint64_t short_read_at_ = 0;

  bool ReadOnlyAt(const std::string& path) const {
    return read_only_ || (!read_only_dir_.empty() && DirName(path) == read_only_dir_);
  }
};

}  // namespace kpr::testing
