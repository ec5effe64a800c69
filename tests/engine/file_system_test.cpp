// The FileSystem contract the engine relies on, held by the real disk and
// by the file system in memory that the byte-by-byte loops run on: a loop
// on memory proves something about the disk only while both keep it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

struct FileSystemCase {
  const char* name;
  bool on_disk;
};

void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

class FileSystemTest : public ::testing::TestWithParam<FileSystemCase> {
 protected:
  void SetUp() override {
    if (GetParam().on_disk) {
      fs_ = FileSystem::Default();
      dir_ = disk_.path();
    } else {
      fs_ = &memory_;
      dir_ = "/data";
      ASSERT_TRUE(fs_->CreateDir(dir_).ok());
    }
  }
  std::string Path(const std::string& name) const { return JoinPath(dir_, name); }

  void Put(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> f;
    ASSERT_TRUE(fs_->Open(Path(name), OpenMode::kCreateNew, &f).ok()) << name;
    ASSERT_TRUE(f->Write(0, bytes.data(), bytes.size()).ok()) << name;
  }
  std::string Get(const std::string& name) {
    std::unique_ptr<File> f;
    Status s = fs_->Open(Path(name), OpenMode::kReadOnly, &f);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return s.ok() ? All(f.get()) : std::string();
  }
  static std::string All(File* f) {
    uint64_t size = 0;
    EXPECT_TRUE(f->Size(&size).ok());
    std::string out(size, '\0');
    size_t got = 0;
    EXPECT_TRUE(f->Read(0, out.size(), out.data(), &got).ok());
    EXPECT_EQ(got, out.size());
    return out;
  }

  TempDir disk_;
  MemoryFileSystem memory_;
  FileSystem* fs_ = nullptr;
  std::string dir_;
};

TEST_P(FileSystemTest, OpenModes) {
  std::unique_ptr<File> f;
  for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite}) {
    const Status s = fs_->Open(Path("missing"), mode, &f);
    EXPECT_TRUE(s.IsNotFound()) << s.ToString();
    EXPECT_NE(s.message().find(Path("missing")), std::string::npos) << s.message();
  }
  EXPECT_FALSE(fs_->Open(Path("no-dir/f"), OpenMode::kCreateNew, &f).ok());

  Put("f", "abc");
  EXPECT_TRUE(fs_->Exists(Path("f")));
  // Created new only: an existing file is neither opened nor emptied.
  EXPECT_FALSE(fs_->Open(Path("f"), OpenMode::kCreateNew, &f).ok());
  EXPECT_EQ(Get("f"), "abc");

  ASSERT_TRUE(fs_->Open(Path("f"), OpenMode::kReadOnly, &f).ok());
  EXPECT_FALSE(f->Write(0, "x", 1).ok());
  EXPECT_FALSE(f->Truncate(0).ok());
  EXPECT_EQ(f->path(), Path("f"));

  ASSERT_TRUE(fs_->CreateDir(Path("sub")).ok());
  ASSERT_TRUE(fs_->CreateDir(Path("sub")).ok());  // already there: fine
  EXPECT_FALSE(fs_->CreateDir(Path("no-dir/sub")).ok());
  EXPECT_FALSE(fs_->Open(Path("sub"), OpenMode::kCreateNew, &f).ok());
  EXPECT_FALSE(fs_->Open(Path("sub"), OpenMode::kReadWrite, &f).ok());
  const Status s = fs_->Open(Path("sub"), OpenMode::kReadOnly, &f);
  EXPECT_NE(s.message().find(Path("sub") + ": not a regular file (it is a directory)"),
            std::string::npos)
      << s.ToString();
}

TEST_P(FileSystemTest, ReadsWritesSizesAndTruncates) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs_->Open(Path("f"), OpenMode::kCreateNew, &f).ok());
  ASSERT_TRUE(f->Write(0, "hello", 5).ok());
  ASSERT_TRUE(f->Write(8, "XY", 2).ok());  // past the end: a gap of zero bytes
  EXPECT_EQ(All(f.get()), std::string("hello\0\0\0XY", 10));
  ASSERT_TRUE(f->Write(1, "EL", 2).ok());
  char buf[8];
  size_t got = 0;
  ASSERT_TRUE(f->Read(7, sizeof buf, buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), std::string("\0XY", 3));  // short only at the end
  ASSERT_TRUE(f->Read(20, sizeof buf, buf, &got).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(f->Truncate(3).ok());
  EXPECT_TRUE(f->Sync().ok());
  f.reset();
  ASSERT_TRUE(fs_->Open(Path("f"), OpenMode::kReadWrite, &f).ok());
  EXPECT_EQ(All(f.get()), "hEL");
}

TEST_P(FileSystemTest, RenameReplacesAndOpenFilesKeepTheirBytes) {
  Put("old", "old bytes");
  Put("new", "new bytes");
  std::unique_ptr<File> old_file, new_file;
  ASSERT_TRUE(fs_->Open(Path("old"), OpenMode::kReadOnly, &old_file).ok());
  ASSERT_TRUE(fs_->Open(Path("new"), OpenMode::kReadWrite, &new_file).ok());
  ASSERT_TRUE(fs_->Rename(Path("new"), Path("old")).ok());
  EXPECT_FALSE(fs_->Exists(Path("new")));
  EXPECT_EQ(Get("old"), "new bytes");
  // The replaced file is still whole through its handle, and the moved one
  // is written through its handle under its new name.
  EXPECT_EQ(All(old_file.get()), "old bytes");
  ASSERT_TRUE(new_file->Write(0, "NEW", 3).ok());
  EXPECT_EQ(Get("old"), "NEW bytes");

  const Status missing = fs_->Rename(Path("new"), Path("other"));
  EXPECT_TRUE(missing.IsNotFound()) << missing.ToString();
  ASSERT_TRUE(fs_->CreateDir(Path("sub")).ok());
  EXPECT_FALSE(fs_->Rename(Path("old"), Path("sub")).ok());
  EXPECT_EQ(Get("old"), "NEW bytes");
}

TEST_P(FileSystemTest, RemoveListAndLock) {
  Put("a.dbf", "a");
  Put("B.ntx", "b");
  ASSERT_TRUE(fs_->CreateDir(Path("sub")).ok());
  Put("sub/inner", "c");
  std::vector<std::string> names;
  ASSERT_TRUE(fs_->ListDir(dir_, &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.ntx", "a.dbf", "sub"}));
  EXPECT_EQ(ResolvePath(fs_, dir_, "b.NTX"), Path("B.ntx"));
  EXPECT_TRUE(fs_->ListDir(Path("missing"), &names).IsNotFound());
  EXPECT_TRUE(fs_->SyncDir(dir_).ok());

  std::unique_ptr<FileLock> lock;
  EXPECT_TRUE(fs_->Lock(Path("a.dbf"), true, &lock).ok());
  lock.reset();
  EXPECT_FALSE(fs_->Lock(Path("missing"), false, &lock).ok());
  EXPECT_TRUE(fs_->LockDirectory(dir_, &lock).ok());
  lock.reset();

  int64_t mtime = 0;
  EXPECT_TRUE(fs_->ModTime(Path("a.dbf"), &mtime).ok());
  EXPECT_NE(mtime, 0);
  EXPECT_TRUE(fs_->ModTime(Path("missing"), &mtime).IsNotFound());

  ASSERT_TRUE(fs_->Remove(Path("a.dbf")).ok());
  EXPECT_FALSE(fs_->Exists(Path("a.dbf")));
  EXPECT_TRUE(fs_->Remove(Path("a.dbf")).IsNotFound());
  EXPECT_FALSE(fs_->Remove(Path("sub")).ok());
  EXPECT_TRUE(fs_->Exists(Path("sub")));
}

// The probe answers for a directory that can be written and leaves it as
// it was, a probe file left by one cut short included.
TEST_P(FileSystemTest, CheckWritableLeavesNoFileBehind) {
  Put("a.dbf", "a");
  Put(".kpr-write-probe", "left by a probe cut short");
  Status s = fs_->CheckWritable(dir_);
  EXPECT_TRUE(s.ok()) << s.ToString();
  std::vector<std::string> names;
  ASSERT_TRUE(fs_->ListDir(dir_, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"a.dbf"});
  EXPECT_EQ(Get("a.dbf"), "a");
}

INSTANTIATE_TEST_SUITE_P(Both, FileSystemTest,
                         ::testing::Values(FileSystemCase{"Disk", true},
                                           FileSystemCase{"Memory", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The memory file system's times move on every change, however close
// together: the disk's coarse clock may not, so this holds in memory only.
TEST(MemoryFileSystemTest, EveryChangeMovesTheModificationTime) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.CreateDir("/d").ok());
  std::unique_ptr<File> f;
  ASSERT_TRUE(fs.Open("/d/f", OpenMode::kCreateNew, &f).ok());
  int64_t last = 0;
  auto moved = [&] {
    int64_t now = 0;
    EXPECT_TRUE(fs.ModTime("/d/f", &now).ok());
    const bool later = now > last;
    last = now;
    return later;
  };
  EXPECT_TRUE(moved());
  ASSERT_TRUE(f->Write(0, "x", 1).ok());
  EXPECT_TRUE(moved());
  ASSERT_TRUE(f->Truncate(0).ok());
  EXPECT_TRUE(moved());
  ASSERT_TRUE(fs.Rename("/d/f", "/d/g").ok());
  ASSERT_TRUE(fs.Rename("/d/g", "/d/f").ok());
  EXPECT_TRUE(moved());
  fs.PatchFile("/d/f", 0, "y");
  EXPECT_TRUE(moved());
  fs.TruncateFile("/d/f", 0);
  EXPECT_TRUE(moved());
  fs.TouchLater("/d/f");
  EXPECT_TRUE(moved());
  EXPECT_TRUE(f->Sync().ok());
  EXPECT_FALSE(moved());  // nothing changed

  // A copy keeps the times (a copied stamp still matches); a write after it
  // moves them past every time copied.
  MemoryFileSystem copy;
  copy.CopyFrom(fs);
  int64_t copied = 0;
  ASSERT_TRUE(copy.ModTime("/d/f", &copied).ok());
  EXPECT_EQ(copied, last);
  copy.WriteFileBytes("/d/f", "z");
  ASSERT_TRUE(copy.ModTime("/d/f", &copied).ok());
  EXPECT_GT(copied, last);
  EXPECT_EQ(copy.ReadFileBytes("/d/f"), "z");
  EXPECT_EQ(fs.ReadFileBytes("/d/f"), "");  // the copy is its own
}

// Files copied from the disk keep their bytes and times.
TEST(MemoryFileSystemTest, CopyFromDiskKeepsBytesAndTimes) {
  TempDir disk;
  WriteFileBytes(disk.File("T.dbf"), std::string("\x03\0bytes", 7));
  int64_t disk_time = 0;
  ASSERT_TRUE(FileSystem::Default()->ModTime(disk.File("T.dbf"), &disk_time).ok());
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.CopyFromDisk(disk.path(), "/a/b").ok());
  EXPECT_EQ(fs.ReadFileBytes("/a/b/T.dbf"), std::string("\x03\0bytes", 7));
  int64_t time = 0;
  ASSERT_TRUE(fs.ModTime("/a//b/./T.dbf", &time).ok());
  EXPECT_EQ(time, disk_time);
  EXPECT_TRUE(fs.Exists("/a"));
  fs.WriteFileBytes("/a/b/T.dbf", "");
  ASSERT_TRUE(fs.ModTime("/a/b/T.dbf", &time).ok());
  EXPECT_GT(time, disk_time);
}

}  // namespace
}  // namespace kpr::testing
