/*
 * FaultyFileSystem and FaultyFile inject the failures. Open refuses writable opens in a read-only
 * place and wraps each file it opens in FaultyFile. Its reads stop at the file system's ReadLimit,
 * and its writes are charged against the shared byte budget through ChargeWrite. Rename and Remove
 * first apply the read-only rules, and Rename also the permanent and once-only rename failures,
 * before passing the call to the underlying file system.
 */
#include "tests/support/faulty_file_system.h"

#include <cerrno>

namespace kpr::testing {
namespace {

class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem* fs, std::unique_ptr<File> base) : fs_(fs), base_(std::move(base)) {}

  // A read at or past the limit returns OK with zero bytes, as at end of file. Otherwise n is cut
  // to end at the limit: with limit 100, offset 90 and n 50, only 10 bytes are asked for.
  Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
    const uint64_t limit = fs_->ReadLimit(base_->path());
    if (offset >= limit) {
      *got = 0;
      return Status::OK();
    }
    if (limit - offset < n) n = static_cast<size_t>(limit - offset);
    return base_->Read(offset, n, dst, got);
  }
  Status Write(uint64_t offset, const char* src, size_t n) override {
    size_t allowed = n;
    Status s = fs_->ChargeWrite(base_->path(), n, &allowed);
    // The part that fits is written before the no-space error is returned, as on a disk filling
    // mid-write. An error from the real write is returned in its place.
    if (allowed > 0) {
      Status w = base_->Write(offset, src, allowed);
      if (!w.ok()) return w;
    }
    return s;
  }
  Status Size(uint64_t* size) override { return base_->Size(size); }
  Status Truncate(uint64_t size) override { return base_->Truncate(size); }
  Status Sync() override { return base_->Sync(); }
  const std::string& path() const override { return base_->path(); }

 private:
  FaultyFileSystem* fs_;
  std::unique_ptr<File> base_;
};

}  // namespace

Status FaultyFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  if (ReadOnlyAt(path) && mode != OpenMode::kReadOnly) {
    return Status::IOError(path + ": open failed: Read-only file system (injected)", EROFS);
  }
  std::unique_ptr<File> opened;
  KPR_RETURN_IF_ERROR(base()->Open(path, mode, &opened));
  *file = std::make_unique<FaultyFile>(this, std::move(opened));
  return Status::OK();
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  bool fail_once = false;
  if (ReadOnlyAt(from) || ReadOnlyAt(to)) return Status::IOError(to + ": rename failed: Read-only file system (injected)", EROFS);
  // With a budget of 2, two renames pass and the third sees 0 and fails. The budget is then -1, so
  // later renames pass. Read-only refusals come first and use up none of the budget.
  if (rename_budget_ >= 0 && rename_budget_-- == 0) fail_once = true;
  if (fail_renames_ || fail_once) return Status::IOError(to + ": rename failed (injected)");
  return base()->Rename(from, to);
}

Status FaultyFileSystem::Remove(const std::string& path) {
  if (ReadOnlyAt(path)) return Status::IOError(path + ": remove failed: Read-only file system (injected)", EROFS);
  return base()->Remove(path);
}

Status FaultyFileSystem::ChargeWrite(const std::string& path, size_t n, size_t* allowed) {
  *allowed = n;
  // The write that crosses the budget gets only what is left. With budget 10 and n 25, 10 bytes
  // are written and the budget drops to 0, so every later non-empty write is allowed nothing and
  // fails. written_ counts only the bytes allowed.
  if (budget_ >= 0 && static_cast<int64_t>(n) > budget_) {
    *allowed = static_cast<size_t>(budget_);
    budget_ = 0;
    written_ += static_cast<int64_t>(*allowed);
    return Status::IOError(path + ": write failed: No space left on device (injected)", ENOSPC);
  }
  if (budget_ >= 0) budget_ -= static_cast<int64_t>(n);
  written_ += static_cast<int64_t>(n);
  return Status::OK();
}

}  // namespace kpr::testing
