// FileSystem::CheckWritable on directories that cannot be written: a
// read-only medium and a directory without write permission are told from
// a full disk (ReadOnlyFailure), on the real disk and through a file
// system that injects the failure, and the probe leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "engine/file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  EXPECT_TRUE(FileSystem::Default()->ListDir(dir, &names).ok());
  return names;
}

TEST(CheckWritableTest, InjectedFailuresAreToldApart) {
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> make;
    bool read_only;
  };
  const Case cases[] = {
      {"read-only medium", [](FaultyFileSystem& f) { f.set_read_only(true); }, true},
      {"full disk", [](FaultyFileSystem& f) { f.set_write_budget(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FaultyFileSystem faulty;
    c.make(faulty);
    const Status s = faulty.CheckWritable(dir.path());
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(ReadOnlyFailure(s), c.read_only) << s.ToString();
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

TEST(CheckWritableTest, DirectoryWithoutWritePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the permission bits say";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const Status s = FileSystem::Default()->CheckWritable(dir.path());
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(s.sys_error(), EACCES) << s.ToString();
  EXPECT_TRUE(ReadOnlyFailure(s));
  EXPECT_NE(s.message().find(dir.path()), std::string::npos) << s.message();
  EXPECT_TRUE(Names(dir.path()).empty());
}

// A read-only mount stops root too; the probe must say so before it tries
// to create anything.
TEST(CheckWritableTest, ReadOnlyMount) {
  TempDir dir;
  const int result = RunWithReadOnlyMount(dir.path(), [&] {
    const Status s = FileSystem::Default()->CheckWritable(dir.path());
    if (s.ok()) return 1;
    return s.sys_error() == EROFS && ReadOnlyFailure(s) ? 0 : 2;
  });
  if (result == kNoReadOnlyMount) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(result, 0) << "1: the probe said writable; 2: it failed for another reason";
  EXPECT_TRUE(Names(dir.path()).empty());
  EXPECT_TRUE(FileSystem::Default()->CheckWritable(dir.path()).ok())
      << "outside the child the directory is writable as before";
}

}  // namespace
}  // namespace kpr::testing
