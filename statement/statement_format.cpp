/*
 * Decides which reader a statement needs and loads the file's bytes. Format detection skips a
 * UTF-8 BOM and leading whitespace, then looks for OFX markers anywhere in the head and QIF tags
 * at its start, and only after that falls back to the file extension. ReadStatementBytes opens the
 * file with POSIX calls, checks that it is a regular file within kMaxStatementBytes, then reads
 * exactly its stated size. Each failure returns a Status naming the path, and *bytes is left
 * empty.
 */
#include "statement/statement_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kpr {
namespace {

// ASCII-only lowercasing: bytes outside 'A' to 'Z' pass unchanged, so the match does not depend on
// the text's encoding.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  // Tries every start position; the loop stops where fewer than needle.size() bytes remain.
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (StartsWithNoCase(text.substr(i), needle)) return true;
  }
  return false;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

Status PosixError(const std::string& path, const char* what, int err) {
  std::string msg = path + ": " + what + " failed: " + std::strerror(err);
  // A missing file becomes NotFound; every other error becomes IOError carrying its errno.
  if (err == ENOENT) return Status::NotFound(msg);
  return Status::IOError(msg, err);
}

// Closes the descriptor on every return path of ReadStatementBytes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

StatementFormat DetectStatementFormat(std::string_view head, const std::string& file_name) {
  // Skips the UTF-8 byte order mark so a header right after it still counts as the start.
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  while (!head.empty() &&
         (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' || head.front() == '\n')) {
    head.remove_prefix(1);
  }
  const bool qfx_name = EndsWithNoCase(file_name, ".qfx");
  // Content wins over the name: an OFX file saved as ".txt" or ".csv" is still read as OFX.
  if (StartsWithNoCase(head, "OFXHEADER") || ContainsNoCase(head, "<OFX>") || ContainsNoCase(head, "<?OFX")) {
    return qfx_name || ContainsNoCase(head, "<INTU.") ? StatementFormat::kQfx : StatementFormat::kOfx;
  }
  // QIF tags count only at the very start, after the BOM and whitespace are skipped.
  for (std::string_view tag : {"!Type:", "!Account", "!Option:", "!Clear:"}) {
    if (StartsWithNoCase(head, tag)) return StatementFormat::kQif;
  }
  if (EndsWithNoCase(file_name, ".ofx")) return StatementFormat::kOfx;
  if (qfx_name) return StatementFormat::kQfx;
  if (EndsWithNoCase(file_name, ".qif")) return StatementFormat::kQif;
  return StatementFormat::kCsv;
}

Status ReadStatementBytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK keeps the open call from waiting on a FIFO before fstat gets the chance to refuse
  // it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return PosixError(path, "open", errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return PosixError(path, "stat", errno);
  if (!S_ISREG(st.st_mode)) {
    return Status::IOError(path + ": not a regular file (" +
                           (S_ISDIR(st.st_mode) ? "it is a directory" : "it is a device or pipe") + ")");
  }
  // Checked before resizing, so an oversized file never causes an allocation. The >>20 turns the
  // limit into MB for the message.
  if (static_cast<unsigned long long>(st.st_size) > kMaxStatementBytes) {
    return Status::InvalidArgument(path + ": " + std::to_string(st.st_size) +
                                   " bytes is too large for a statement file (the limit is " +
                                   std::to_string(kMaxStatementBytes >> 20) + " MB)");
  }
  // Sized once, to exactly what fstat reported; the loop then fills it in place.
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t r = ::read(fd.get(), bytes->data() + done, bytes->size() - done);
    if (r < 0) {
      // An interrupted or would-block read is simply retried.
      if (errno == EINTR || errno == EAGAIN) continue;
      // errno is saved before clear(), so the message reports the error from the read.
      const int err = errno;
      bytes->clear();
      return PosixError(path, "read", err);
    }
    if (r == 0) {
      // Shorter than its size said: changed while read, or a failing
      // medium. Half a statement is never taken for the whole.
      bytes->clear();
      return Status::IOError(path + ": " + std::to_string(done) + " bytes could be read of the " +
                             std::to_string(st.st_size) + " its size gives; it may have changed "
                             "while it was read");
    }
    done += static_cast<size_t>(r);
  }
  return Status::OK();
}

}  // namespace kpr
