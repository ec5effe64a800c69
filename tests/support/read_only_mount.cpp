#include "tests/support/read_only_mount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kpr::testing {
namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: a user and mount namespace of its own, the same user and
// group inside as outside, and dir bound over itself read-only. The flags
// of the mount dir lies on are kept: a namespace may not lift them.
bool MountReadOnly(const std::string& dir) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  WriteProcFile("/proc/self/setgroups", "deny");
  WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  struct statvfs v;
  if (::statvfs(dir.c_str(), &v) != 0) return false;
  unsigned long kept = 0;
  if (v.f_flag & ST_NOSUID) kept |= MS_NOSUID;
  if (v.f_flag & ST_NODEV) kept |= MS_NODEV;
  if (v.f_flag & ST_NOEXEC) kept |= MS_NOEXEC;
  if (v.f_flag & ST_NOATIME) kept |= MS_NOATIME;
  if (v.f_flag & ST_NODIRATIME) kept |= MS_NODIRATIME;
  if (v.f_flag & ST_RELATIME) kept |= MS_RELATIME;
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept,
                 nullptr) == 0;
}

}  // namespace

int RunWithReadOnlyMount(const std::string& dir, const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return kNoReadOnlyMount;
  if (pid == 0) {
    if (!MountReadOnly(dir)) ::_exit(kNoReadOnlyMount);
    const int result = fn();
    ::_exit(result < 0 || result > 124 ? 124 : result);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 124;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 124;
}

}  // namespace kpr::testing
