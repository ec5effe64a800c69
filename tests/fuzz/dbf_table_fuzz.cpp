// A table file from any bytes: the input is INC5.dbf of a data directory in
// memory, opened the way the program opens it. Read-only it is walked both
// ways in record order with every field read, and nothing may be written;
// writable it is also changed, appended to, indexed on two of its fields,
// walked in each tag's order, packed, and opened again on the tags it now
// has. A table that cannot be opened must say so naming the file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/memory_file_system.h"

namespace kpr::fuzz {
namespace {

constexpr char kDir[] = "/data";
constexpr char kTable[] = "INC5";

void ReadFields(Table* t) {
  for (int f = 0; f < static_cast<int>(t->fields().size()); ++f) {
    t->Text(f);
    t->Double(f);
    t->Long(f);
    t->True(f);
  }
}

// Each record once forwards and once backwards in the current order.
void Walk(Table* t) {
  const uint64_t most = uint64_t{t->RecCount()} + 1;
  uint64_t steps = 0;
  for (Positioned r = t->Top(); r == Table::kOnRecord; r = t->Skip(1)) {
    Require(++steps <= most, "a walk forwards meets more records than the table has");
    ReadFields(t);
  }
  steps = 0;
  for (Positioned r = t->Bottom(); r == Table::kOnRecord; r = t->Skip(-1)) {
    Require(++steps <= most, "a walk backwards meets more records than the table has");
    ReadFields(t);
  }
}

// A key on one field, as the program's tags are written.
TagDef TagOn(const DbfField& f, const std::string& name) {
  TagDef d;
  d.name = name;
  d.filter = ".NOT. DELETED()";
  if (f.type == 'N' || f.type == 'F') {
    d.expression = "STR(" + f.name + "," + std::to_string(f.width) + "," +
                   std::to_string(f.decimals) + ")";
  } else if (f.type == 'D') {
    d.expression = "DTOS(" + f.name + ")";
  } else {
    d.expression = f.name;
  }
  return d;
}

// Every change a fuzzed table may refuse: a refusal is no finding, only a
// crash or a broken walk is, so the statuses are let go.
void Change(Table* t) {
  const int fields = static_cast<int>(t->fields().size());
  if (t->Go(1) == Table::kOnRecord) {
    for (int f = 0; f < fields; ++f) {
      (void)t->SetText(f, "7");
      (void)t->SetDouble(f, -12.5);
      (void)t->SetLong(f, 1234567);
      (void)t->SetLogical(f, true);
    }
    (void)t->Delete();
  }
  if (t->AppendBlank().ok()) (void)t->SetText(0, "ZZ");
  const std::vector<TagDef> tags = {TagOn(t->fields().front(), "First"),
                                    TagOn(t->fields().back(), "Last")};
  if (t->CreateIndex(kTable, tags, /*overwrite=*/true).ok()) {
    for (const auto& tag : t->tags()) {
      t->SelectTag(tag.get());
      Walk(t);
      (void)t->Seek("7");
    }
    t->SelectTag(nullptr);
  }
  (void)t->Pack();
  Walk(t);
}

void OpenAndUse(testing::MemoryFileSystem* fs, bool read_only, bool change) {
  Engine engine(kDir, fs);
  Table* t = nullptr;
  const Status opened = engine.Open(kTable, &t, OpenOptions{read_only});
  if (!opened.ok()) {
    Require(t == nullptr, "a failed open gives a table");
    Require(opened.message().find("INC5.dbf") != std::string::npos,
            "the open error does not name the table: " + opened.message());
    return;
  }
  Walk(t);
  for (const auto& tag : t->tags()) {
    t->SelectTag(tag.get());
    Walk(t);
  }
  if (change) Change(t);
  (void)engine.CloseAll();  // a write the fuzzed file refuses is no finding
}

}  // namespace
}  // namespace kpr::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpr;
  testing::MemoryFileSystem fs;
  (void)fs.CreateDir(fuzz::kDir);  // a fresh file system in memory
  const std::string path = JoinPath(fuzz::kDir, "INC5.dbf");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fs.WriteFileBytes(path, bytes);

  fuzz::OpenAndUse(&fs, /*read_only=*/true, /*change=*/false);
  fuzz::Require(fs.ReadFileBytes(path) == bytes, "a read-only open changed the table file");
  fuzz::OpenAndUse(&fs, /*read_only=*/false, /*change=*/true);
  // Again, on the group file and indexes the changes left.
  fuzz::OpenAndUse(&fs, /*read_only=*/false, /*change=*/false);
  return 0;
}
