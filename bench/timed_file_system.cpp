/*
 * Wraps every file opened through the forwarding file system in a timing file, which measures each
 * read, write, truncate and sync and adds the seconds to its TimedFileSystem's table under the
 * file kind chosen from the path when the file was opened. Size and path pass straight through and
 * are not timed. A directory sync is timed as a sync of other files. Breakdown turns the table
 * into one line of text. Each timing file calls back through a raw pointer, so the file system
 * must outlive every file it opened.
 */
#include "bench/timed_file_system.h"

#include <cctype>
#include <chrono>
#include <cstdio>

namespace kpr::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change to the wall clock during a call does not distort the elapsed
// seconds.
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class TimedFile : public File {
 public:
  TimedFile(std::unique_ptr<File> base, TimedFileSystem* fs, TimedFileSystem::FileKind kind)
      : base_(std::move(base)), fs_(fs), kind_(kind) {}

  Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
    const auto start = Clock::now();
    Status s = base_->Read(offset, n, dst, got);
    // The time is added whatever the status, so failed reads count too.
    fs_->Add(kind_, TimedFileSystem::kRead, Since(start));
    return s;
  }
  Status Write(uint64_t offset, const char* src, size_t n) override {
    const auto start = Clock::now();
    Status s = base_->Write(offset, src, n);
    fs_->Add(kind_, TimedFileSystem::kWrite, Since(start));
    return s;
  }
  Status Size(uint64_t* size) override { return base_->Size(size); }
  // The call table has no slot for truncation, so its time is charged as a write.
  Status Truncate(uint64_t size) override {
    const auto start = Clock::now();
    Status s = base_->Truncate(size);
    fs_->Add(kind_, TimedFileSystem::kWrite, Since(start));
    return s;
  }
  Status Sync() override {
    const auto start = Clock::now();
    Status s = base_->Sync();
    fs_->Add(kind_, TimedFileSystem::kSync, Since(start));
    return s;
  }
  const std::string& path() const override { return base_->path(); }

 private:
  std::unique_ptr<File> base_;
  TimedFileSystem* fs_;
  TimedFileSystem::FileKind kind_;
};

}  // namespace

TimedFileSystem::FileKind TimedFileSystem::KindOf(const std::string& path) {
  // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept;
  // "data/EXP5.DBF" becomes "EXP5.DBF", then "exp5.dbf".
  std::string lower = path.substr(path.find_last_of('/') + 1);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The journal is written as KPRUNDO.TMP, then renamed KPRUNDO.JNL.
  if (lower.rfind("kprundo.", 0) == 0) return kJournal;
  // "exp5.dbf" gives "dbf" and is a table, "inc5.ntx" is an index, a name without a dot gives ""
  // and is other.
  const size_t dot = lower.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : lower.substr(dot + 1);
  if (ext == "dbf") return kTable;
  if (ext == "ntx" || ext == "cgp") return kIndex;
  return kOther;
}

Status TimedFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  Status s = ForwardingFileSystem::Open(path, mode, &base);
  // On failure *file is left untouched and the status alone is returned.
  if (s.ok()) *file = std::make_unique<TimedFile>(std::move(base), this, KindOf(path));
  return s;
}

Status TimedFileSystem::SyncDir(const std::string& dir) {
  const auto start = Clock::now();
  Status s = ForwardingFileSystem::SyncDir(dir);
  Add(kOther, kSync, Since(start));
  return s;
}

std::string TimedFileSystem::Breakdown(double total) const {
  static const char* const kNames[kKinds] = {"journal", "tables", "indexes", "other files"};
  std::string out;
  double io = 0;
  char text[160];
  for (int k = 0; k < kKinds; ++k) {
    const double* t = seconds_[k];
    // A kind whose three times all print as 0.000 is left out; its small time then falls into the
    // rest.
    if (t[kRead] + t[kWrite] + t[kSync] < 0.0005) continue;
    std::snprintf(text, sizeof text, "%s%s read %.3f, write %.3f, sync %.3f", out.empty() ? "" : "; ",
                  kNames[k], t[kRead], t[kWrite], t[kSync]);
    out += text;
    io += t[kRead] + t[kWrite] + t[kSync];
  }
  // The rest is total minus the printed I/O: for a total of 1.0 with journal 0.3 and tables 0.2 it
  // is 0.500.
  std::snprintf(text, sizeof text, "; the rest (scan, work between the calls) %.3f s", total - io);
  return out + text;
}

}  // namespace kpr::bench
