// A group file from any bytes, decoded on its own and then as INC5.cgp when
// a sound INC5 table is opened with it. An input that does not start with
// the group file's magic is taken as its payload, and the magic, length and
// checksum are put before it, so that the fuzzer reaches the tag entries
// without having to hit a checksum.
//
// What a decoded group encodes to decodes to the same group. The table
// opens whatever its group file says (tags that cannot be had are left out
// with a note); each tag it keeps walks the table's records in the order
// of its own key, once each, and so it does when the table is opened again
// on the stamps that first open wrote.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/coding.h"
#include "engine/engine.h"
#include "engine/group_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/memory_file_system.h"

namespace kpr::fuzz {
namespace {

constexpr char kDir[] = "/data";
constexpr char kGroup[] = "/data/INC5.cgp";

// INC5 as the program lays it out, with a few records, one deleted.
std::string TableBytes() {
  DbfHeader h;
  const Status s = DbfHeader::Layout({{"INCACC", 'N', 4, 0, 0},
                                      {"INCIMP", 'L', 1, 0, 0},
                                      {"INCDATE", 'D', 8, 0, 0},
                                      {"INCDESC", 'C', 30, 0, 0},
                                      {"INCAMT", 'N', 12, 2, 0},
                                      {"FOLNO", 'N', 4, 0, 0},
                                      {"ARCHIVE", 'L', 1, 0, 0}},
                                     &h);
  Require(s.ok(), s.ToString());
  struct Row {
    const char* mark;
    const char* fields[7];
  } rows[] = {
      {" ", {"5", "F", "20240131", "Rent", "1200.00", "1", "F"}},
      {" ", {"12", "T", "20231115", "Sale of stock", "99.95", "2", "F"}},
      {"*", {"5", "F", "20240131", "Rent", "1200.00", "1", "F"}},
      {" ", {"5", "F", "        ", "Blank date", "0.00", "0", "T"}},
      {" ", {"-3", "F", "19991231", "Refund", "-10.50", "1", "F"}},
  };
  h.record_count = sizeof(rows) / sizeof(rows[0]);
  std::string bytes = EncodeDbfHeader(h);
  for (const Row& row : rows) {
    bytes += row.mark;
    for (size_t i = 0; i < h.fields.size(); ++i) {
      const DbfField& f = h.fields[i];
      std::string text = row.fields[i];
      const std::string pad(f.width - text.size(), ' ');
      bytes += f.type == 'N' ? pad + text : text + pad;
    }
  }
  bytes.push_back('\x1A');
  return bytes;
}

std::string GroupBytes(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.compare(0, 6, "KPRCGP") == 0) return input;
  std::string out = "KPRCGP2\n";
  PutFixed32(&out, static_cast<uint32_t>(input.size()));
  PutFixed32(&out, Crc32(input.data(), input.size()));
  return out + input;
}

auto Fields(const TagDef& t) {
  return std::tie(t.name, t.file, t.expression, t.filter, t.unique, t.descending, t.version,
                  t.index_size, t.index_mtime);
}

void RoundTrip(const GroupFile& g) {
  GroupFile back;
  const Status s = GroupFile::Decode(kGroup, g.Encode(), &back);
  Require(s.ok(), "an encoded group does not decode: " + s.ToString());
  Require(back.open_for_writing == g.open_for_writing && back.table_size == g.table_size &&
              back.table_mtime == g.table_mtime && back.tags.size() == g.tags.size(),
          "an encoded group decodes to another");
  for (size_t i = 0; i < g.tags.size(); ++i) {
    Require(Fields(back.tags[i]) == Fields(g.tags[i]), "an encoded tag decodes to another");
  }
}

// Every record the tag should hold, once each, in the order of its key.
void WalkTag(Table* t, Tag* tag) {
  uint32_t expected = 0;
  Require(t->ScanRecords([&](uint32_t, const char* rec) {
                 if (!tag->skip_deleted || rec[0] != '*') ++expected;
                 return true;
               }).ok(),
          "the table cannot be scanned");
  t->SelectTag(tag);
  std::string previous;
  uint32_t walked = 0;
  for (Positioned r = t->Top(); r == Table::kOnRecord; r = t->Skip(1)) {
    std::string key;
    tag->expression.Evaluate(t->image().data(), &key);
    Require(walked == 0 || previous <= key, "tag " + tag->def.name + " walks out of key order");
    previous = key;
    Require(++walked <= expected, "tag " + tag->def.name + " walks more records than it holds");
  }
  Require(walked == expected, "tag " + tag->def.name + " misses records: " +
                                  std::to_string(walked) + " of " + std::to_string(expected) +
                                  " (" + t->index_problem() + ")");
  t->SelectTag(nullptr);
}

void OpenAndWalk(testing::MemoryFileSystem* fs, bool read_only) {
  Engine engine(kDir, fs);
  Table* t = nullptr;
  const Status opened = engine.Open("INC5", &t, OpenOptions{read_only});
  Require(opened.ok(), "a sound table does not open: " + opened.message());
  if (!t->index_problem().empty()) {
    Require(t->index_problem().find("/data/") != std::string::npos,
            "a problem with the tags names no file: " + t->index_problem());
  }
  for (const auto& tag : t->tags()) {
    if (tag->index) WalkTag(t, tag.get());
  }
  (void)engine.CloseAll();  // read only: nothing to write
}

}  // namespace
}  // namespace kpr::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpr;
  using namespace kpr::fuzz;
  static const std::string table = TableBytes();
  const std::string bytes = GroupBytes(data, size);

  GroupFile g;
  const Status s = GroupFile::Decode(kGroup, bytes, &g);
  RequireOkOrDamage(s, kGroup, "Decode");
  if (s.ok()) RoundTrip(g);

  testing::MemoryFileSystem fs;
  (void)fs.CreateDir(kDir);  // a fresh file system in memory
  fs.WriteFileBytes("/data/INC5.dbf", table);
  fs.WriteFileBytes(kGroup, bytes);
  OpenAndWalk(&fs, /*read_only=*/true);
  OpenAndWalk(&fs, /*read_only=*/false);
  OpenAndWalk(&fs, /*read_only=*/false);  // on the stamps the first one wrote
  return 0;
}
