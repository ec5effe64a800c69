// Faults injected into the real disk's file system for crash and full-disk
// runs of whole programs (the crash harness). The plan is read once from
// the environment variable KPR_FAULT_PLAN:
//
//   count:FILE   nothing fails; at exit the changing calls made are listed
//                in FILE, one line each ("write BYTES OFFSET", "sync",
//                "rename", ...)
//   crash:N      the N-th changing call (from 1) kills the process with
//                SIGKILL before it is made
//   tear:N[:K]   the same, but when that call is a write of more than one
//                byte its first K bytes (fewer than all; half without K)
//                are written first, as a power cut tears a write at a
//                page of the file
//   full:BYTES   the disk holds BYTES more bytes: a write past them writes
//                what fits and fails with ENOSPC, as does every later one
//   short:NAME:OFFSET  reads of every file named NAME (in any directory)
//                end at OFFSET as if the file ended there, though its size
//                stays what it is: a failing medium, or a read cut short
//   countreads:FILE  nothing fails; at exit the number of File::Read calls
//                made is written to FILE
//   readfail:N   the N-th read (from 1) fails with EIO, as a bad sector does
//   readshort:N  the N-th read (from 1) gives half the bytes asked for (none
//                of one byte) and no error, as a read cut short does
//
// Changing calls are File::Write, Truncate and Sync and FileSystem::Rename,
// Remove, SyncDir, CreateDir and Open with OpenMode::kCreateNew. Without the
// variable nothing changes; an unreadable plan is ignored with a message on
// stderr. Only the real disk's file system consults it.
#pragma once

#include <cstddef>
#include <string>

namespace kpr {

class FaultPlan {
 public:
  // The process's plan, or nullptr when no fault is planned.
  static FaultPlan* Active();

  // Before a changing call other than a write: may not return.
  void BeforeCall(const char* what);

  // Before a write of n bytes: how many of them may be written (n, or fewer
  // on a full disk or a torn write). When fewer, the caller writes those,
  // then calls AfterShortWrite and fails the write with ENOSPC.
  size_t BeforeWrite(size_t n, unsigned long long offset);
  void AfterShortWrite();

  // The offset where reads of path end (short:), or ~0 when they do not.
  unsigned long long ReadLimit(const std::string& path) const;

  // Before each read: what happens to it (readfail:, readshort:).
  enum class ReadFault { kNone, kFail, kShort };
  ReadFault BeforeRead();

  enum class Kind { kCount, kCrash, kTear, kFull, kShortRead, kCountReads, kReadFail, kReadShort };

 private:
  FaultPlan(Kind kind, unsigned long long at, const char* log, unsigned long long tear = 0);
  ~FaultPlan();
  [[noreturn]] static void Die();

  Kind kind_;
  unsigned long long at_;  // the call to crash at, or the bytes that fit
  unsigned long long tear_;  // bytes of the torn write; 0: half
  unsigned long long calls_ = 0;
  unsigned long long written_ = 0;
  unsigned long long reads_ = 0;
  bool die_after_write_ = false;
  struct Log;
  Log* log_ = nullptr;  // count: the calls made
  std::string short_name_;  // short: the file whose reads end early
};

}  // namespace kpr
