// Tables written by other programs open and read right: byte files made by
// hand in the variants other dBASE programs write, and a table written by
// Perl's XBase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/engine.h"
#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

// One field descriptor as DbfBytes lays it out: the name at bytes 0 to 10, the type at byte 11,
// the width at 16 and the decimals at 17 of a 32-byte entry.
struct RawField {
  std::string name;  // stored as given, NUL-padded to 11 bytes
  char type;
  uint8_t width;
  uint8_t decimals;
};

// The names are in mixed case and AMT's type is a lowercase 'n'. ExpectTheRecords looks each field
// up in another case and expects the type read as 'N'. The widths add up to 28, so each record is
// 29 bytes with its deletion mark.
const std::vector<RawField> kFields = {{"acCno", 'N', 4, 0},
                                       {"Desc", 'C', 8, 0},
                                       {"AMT", 'n', 7, 2},
                                       {"ok", 'L', 1, 0},
                                       {"WHEN", 'D', 8, 0}};
// deletion mark, acCno N 4, Desc C 8, AMT N 7 2, ok L, WHEN D
const std::vector<std::string> kRecords = {
    std::string(" ") + "  17" + "Rent    " + "1200.50" + "T" + "20240131",
    std::string("*") + "   3" + "Gone    " + "  -1.00" + "F" + "19990101",
    std::string(" ") + "   5" + "Caf\xE9    " + "  -0.25" + " " + "20000229",
};

// The defaults give a plain dBASE III file: version 0x03, the true record count, the end byte and
// no backlink area.
struct Layout {
  uint8_t version = 0x03;
  int64_t count = -1;    // header's record count; -1: the number of records
  bool end_byte = true;  // 0x1A after the records
  size_t backlink = 0;   // bytes between the terminator and record 1 (FoxPro: 263)
  uint8_t language = 0;  // byte 29
};

// Builds a whole table file from scratch: a 32-byte header, one 32-byte descriptor per field, the
// 0x0D terminator, an optional zero-filled backlink area, the records as given, and an optional
// 0x1A.
std::string DbfBytes(const Layout& l, const std::vector<RawField>& fields,
                     const std::vector<std::string>& records) {
  // Starts at 1 for the deletion-mark byte. For kFields this gives 1 + 4 + 8 + 7 + 1 + 8 = 29.
  size_t record_length = 1;
  for (const auto& f : fields) record_length += f.width;
  // For the five kFields, 32 + 160 + 1 = 193, or 456 with a 263-byte backlink.
  const size_t header_length = 32 + 32 * fields.size() + 1 + l.backlink;
  // A Layout count of -1 writes the true number of records. Any other value lets a test write a
  // header that disagrees with the records that follow.
  const uint32_t count =
      l.count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(l.count);
  std::string h(32, '\0');
  h[0] = static_cast<char>(l.version);
  h[1] = 124, h[2] = 5, h[3] = 17;
  // The record count is stored as four little-endian bytes at offsets 4 to 7.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(count >> (8 * i));
  // The header length and the record length are each two little-endian bytes, so both must stay
  // below 65536.
  h[8] = static_cast<char>(header_length & 0xFF), h[9] = static_cast<char>(header_length >> 8);
  h[10] = static_cast<char>(record_length & 0xFF), h[11] = static_cast<char>(record_length >> 8);
  h[29] = static_cast<char>(l.language);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h.push_back('\x0D');
  // The backlink area sits between the terminator and record 1 and counts toward header_length, so
  // readers must skip it by the header length and not by the field count.
  h.append(l.backlink, '\0');
  for (const auto& r : records) h += r;
  if (l.end_byte) h.push_back('\x1A');
  return h;
}

class ForeignTablesTest : public ::testing::Test {
 protected:
  // Writes the table into the temporary directory under the given file name and returns its full
  // path, so tests can patch or reread the bytes.
  std::string Write(const std::string& name, const Layout& l,
                    const std::vector<std::string>& records = kRecords) {
    const std::string path = dir_.File(name);
    WriteFileBytes(path, DbfBytes(l, kFields, records));
    return path;
  }

  // Opens through the engine and checks the three records read right.
  void ExpectTheRecords(const std::string& name, uint32_t count = 3) {
    // Each call opens a fresh Engine. The table is closed when the engine goes out of scope at the
    // end of the method.
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, name);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->RecCount(), count);
    // Every lookup uses a different case from the stored name, so these pass only if FieldIndex
    // ignores case.
    const int acc = t->FieldIndex("ACCNO"), desc = t->FieldIndex("desc"),
              amt = t->FieldIndex("Amt"), ok = t->FieldIndex("OK"), when = t->FieldIndex("when");
    ASSERT_TRUE(acc >= 0 && desc >= 0 && amt >= 0 && ok >= 0 && when >= 0);
    EXPECT_EQ(t->fields()[static_cast<size_t>(amt)].type, 'N');
    ASSERT_EQ(t->Top(), Table::kOnRecord);
    EXPECT_EQ(t->Long(acc), 17);
    EXPECT_EQ(t->Text(desc), "Rent    ");
    EXPECT_EQ(t->Double(amt), 1200.5);
    EXPECT_TRUE(t->True(ok));
    EXPECT_EQ(t->Text(when), "20240131");
    EXPECT_FALSE(t->Deleted());
    ASSERT_EQ(t->Skip(1), Table::kOnRecord);
    EXPECT_TRUE(t->Deleted());
    EXPECT_EQ(t->Double(amt), -1.0);
    EXPECT_FALSE(t->True(ok));
    // A count below 3 stops after the deleted second record.
    if (count < 3) return;
    ASSERT_EQ(t->Skip(1), Table::kOnRecord);
    // The stored byte 0xE9 comes back as a two-byte UTF-8 é. The text is therefore one byte longer
    // than the 8-byte field.
    EXPECT_EQ(t->Text(desc), "Café    ");
    EXPECT_EQ(t->Double(amt), -0.25);
    EXPECT_FALSE(t->True(ok));
    EXPECT_EQ(t->Skip(1), Table::kEndOfFile);
  }

  TempDir dir_;
};

// Each case rewrites FOREIGN.dbf with only the version byte and the backlink changed. The same
// three records must read back under every variant.
TEST_F(ForeignTablesTest, VersionsOfOtherDbaseProgramsOpen) {
  const struct {
    const char* what;
    uint8_t version;
    size_t backlink;
  } cases[] = {{"dBASE III", 0x03, 0},       {"dBASE III with memo", 0x83, 0},
               {"dBASE IV", 0x04, 0},        {"dBASE IV with memo", 0x8B, 0},
               {"dBASE V", 0x05, 0},         {"FoxPro with memo", 0xF5, 0},
               {"Visual FoxPro", 0x30, 263}, {"Visual FoxPro autoincrement", 0x31, 263}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    l.version = c.version;
    l.backlink = c.backlink;
    l.language = 0x03;  // Windows ANSI
    Write("FOREIGN.dbf", l);
    ExpectTheRecords("FOREIGN");
  }
}

// Without the trailing 0x1A the file ends right after record 3. The table must still count three
// records and give no warning.
TEST_F(ForeignTablesTest, MissingEndOfFileByteIsNoFault) {
  Layout l;
  l.end_byte = false;
  const std::string path = Write("NOEND.dbf", l);
  ExpectTheRecords("noend");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), path, false, &t).ok());
  EXPECT_EQ(t->warning(), "");
}

// The records both the header and the file hold are read and the warning
// says so. No open writes the count: only the one record an unfinished
// append leaves past the count is ours to write over; any other
// disagreement makes the table refuse every write.
TEST_F(ForeignTablesTest, RecordCountDisagreeingWithTheFileUsesTheSmallerAndSaysSo) {
  // "used" is the smaller of the header's count and the number of whole records in the file.
  // "damaged" is false only when the file holds exactly one record past the count.
  const struct {
    const char* what;
    int64_t header_count;
    size_t records_in_file;
    std::string tail;  // bytes after the whole records
    uint32_t used;
    bool damaged;
  } cases[] = {
      {"count larger than the file", 9, 3, "\x1A", 3, true},
      {"one record past the count", 2, 3, "\x1A", 2, false},
      {"last record cut short", 3, 2, kRecords[2].substr(0, 10), 2, true},
      {"count zero, records present", 0, 3, "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Layout l;
    l.count = c.header_count;
    // With no end byte, the tail alone decides what follows the whole records. In the cut-short
    // case the tail is 10 bytes of record 3, which is less than the 29 a record needs.
    l.end_byte = false;
    const std::vector<std::string> records(kRecords.begin(),
                                           kRecords.begin() + static_cast<long>(c.records_in_file));
    const std::string path = Write("COUNT.dbf", l, records);
    WriteFileBytes(path, ReadFileBytes(path) + c.tail);
    const std::string before = ReadFileBytes(path);

    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Open(FileSystem::Default(), path, false, &t);
    ASSERT_TRUE(s.ok()) << s.ToString();
    EXPECT_EQ(t->record_count(), c.used);
    const std::string w = t->warning();
    EXPECT_NE(w.find("COUNT.dbf"), std::string::npos) << w;
    // The warning must quote both disagreeing numbers and the one chosen. For example: counts 9,
    // holds 3, using 3.
    EXPECT_NE(w.find("counts " + std::to_string(c.header_count)), std::string::npos) << w;
    EXPECT_NE(w.find("holds " + std::to_string(c.records_in_file)), std::string::npos) << w;
    EXPECT_NE(w.find("using " + std::to_string(c.used)), std::string::npos) << w;
    EXPECT_EQ(t->damage().empty(), !c.damaged) << t->damage();
    t.reset();

    Engine engine(dir_.path());
    Table* table = OpenTable(engine, "COUNT");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Walk(table, nullptr).size(), c.used);
    ASSERT_FALSE(engine.notes().empty());
    // The engine passes the same warning text on as its first note.
    EXPECT_EQ(engine.notes().front(), w);
    if (c.damaged) {
      Status pack = table->Pack();
      EXPECT_TRUE(pack.IsCorruption()) << pack.ToString();
      // The refusal quotes the warning up to "; using". For example, Pack fails with a message
      // that says the table counts 9 and holds 3.
      EXPECT_NE(pack.message().find(w.substr(0, w.find("; using"))), std::string::npos)
          << pack.message();
      EXPECT_FALSE(table->AppendBlank().ok());
    }
    ASSERT_TRUE(engine.CloseAll().ok());
    // Even for the one-record-past case, which accepts writes, a plain open and close leaves the
    // count in the header as it was.
    EXPECT_EQ(ReadFileBytes(path), before);
  }
}

// The header counts 2 while the file holds 3 records. AppendBlank writes the new record over the
// third, left by an unfinished append, and the count becomes 3.
TEST_F(ForeignTablesTest, AppendAfterAShortCountKeepsTheFileReadable) {
  Layout l;
  l.count = 2;
  Write("SHORT.dbf", l);
  {
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, "SHORT");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->SetText(t->FieldIndex("desc"), "New").ok());
  }
  Engine engine(dir_.path());
  Table* t = OpenTable(engine, "SHORT");
  ASSERT_NE(t, nullptr);
  // Header and file agree again after the append, so reopening gives no warning.
  EXPECT_TRUE(t->dbf()->warning().empty()) << t->dbf()->warning();
  ASSERT_EQ(t->RecCount(), 3u);
  ASSERT_EQ(t->Go(3), Table::kOnRecord);
  // "New" is padded with spaces to the field's width of 8.
  EXPECT_EQ(t->Text(t->FieldIndex("desc")), "New     ");
}

TEST_F(ForeignTablesTest, PackKeepsTheHeaderOfAForeignTable) {
  Layout l;
  l.version = 0x30;
  l.backlink = 263;
  l.language = 0x03;
  const std::string path = Write("VFP.dbf", l);
  const std::string before = ReadFileBytes(path);
  {
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, "VFP");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Pack().ok());
    // Record 2 carries the deletion mark, so Pack leaves records 1 and 3.
    EXPECT_EQ(t->RecCount(), 2u);
  }
  const std::string after = ReadFileBytes(path);
  const size_t header_length = 32 + 32 * kFields.size() + 1 + 263;
  // With a header of 456 bytes, this is 456 + 2 * 29 + 1 = 515 bytes: the header, two records and
  // the end byte.
  ASSERT_EQ(after.size(), header_length + 2 * 29 + 1);
  EXPECT_EQ(after[0], '\x30');
  EXPECT_EQ(after.substr(8, 4), before.substr(8, 4));  // header and record length
  // Everything from byte 12 on must match: the rest of the header, the field descriptors and the
  // 263-byte backlink area. Only bytes 1 to 7 may differ, and the count at 4 to 7 changes from 3
  // to 2.
  EXPECT_EQ(after.substr(12),
            before.substr(12, header_length - 12) + kRecords[0] + kRecords[2] + "\x1A");
}

TEST_F(ForeignTablesTest, TableWrittenByPerlXBaseReadsAndTakesChanges) {
  std::string why;
  // Skips when Perl's XBase module is not available; "why" holds the reason.
  if (!HavePerlXBase(&why)) GTEST_SKIP() << why;
  const std::string path = dir_.File("people.dbf");
  const char* create = R"(
use XBase;
my $t = XBase->create(name => $ARGV[0],
    field_names => ['name', 'amount', 'ratio', 'born', 'ok', 'notes'],
    field_types => ['C', 'N', 'F', 'D', 'L', 'M'],
    field_lengths => [15, 9, 10, 8, 1, 10], field_decimals => [0, 3, 4, 0, 0, 0])
  or die XBase->errstr;
$t->set_record(0, "Zo\xEB \x80uro", -12.5, 3.1416, '19991231', 1, 'a memo text') or die $t->errstr;
$t->set_record(1, 'Bob', 7, 0, '20240229', 0, undef) or die $t->errstr;
$t->set_record(2, 'Gone', 1, 1, '20000101', 1, 'x') or die $t->errstr;
$t->delete_record(2) or die $t->errstr;
$t->close;
)";
  // The script is passed through Quote to the shell, and the table's path is its one argument
  // ($ARGV[0]).
  CommandResult r = RunCommand("perl -e " + Quote(create) + " " + Quote(path));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  {
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, "PEOPLE");
    ASSERT_NE(t, nullptr);
    const int name = t->FieldIndex("Name"), amount = t->FieldIndex("AMOUNT"),
              ratio = t->FieldIndex("ratio"), born = t->FieldIndex("born"),
              ok = t->FieldIndex("OK"), notes = t->FieldIndex("notes");
    ASSERT_TRUE(name >= 0 && amount >= 0 && ratio >= 0 && born >= 0 && ok >= 0 && notes >= 0);
    EXPECT_EQ(t->fields()[static_cast<size_t>(ratio)].type, 'F');
    EXPECT_EQ(t->fields()[static_cast<size_t>(ratio)].decimals, 4);
    // Walk without a tag visits records 1, 2 and 3 in file order, the deleted record 3 included.
    EXPECT_EQ(Walk(t, nullptr), (std::vector<uint32_t>{1, 2, 3}));

    ASSERT_EQ(t->Go(1), Table::kOnRecord);
    // The bytes 0xEB and 0x80 come back as ë and €. The text is "Zoë €uro" followed by seven
    // spaces.
    EXPECT_EQ(t->Text(name), "Zoë €uro       ");
    EXPECT_EQ(t->Double(amount), -12.5);
    EXPECT_EQ(t->Double(ratio), 3.1416);
    EXPECT_EQ(t->Text(born), "19991231");
    EXPECT_TRUE(t->True(ok));
    EXPECT_EQ(t->Text(notes), std::string(10, ' '));  // memo text is not read
    // The memo field cannot be written; SetText refuses it with InvalidArgument.
    EXPECT_TRUE(t->SetText(notes, "no").IsInvalidArgument());
    ASSERT_EQ(t->Go(2), Table::kOnRecord);
    EXPECT_FALSE(t->True(ok));
    EXPECT_EQ(t->Long(amount), 7);
    ASSERT_EQ(t->Go(3), Table::kOnRecord);
    EXPECT_TRUE(t->Deleted());

    // Changes made here: a new amount on record 2 and a new record.
    ASSERT_EQ(t->Go(2), Table::kOnRecord);
    // The amount field has 3 decimals, so -0.0625 is stored rounded. XBase reads it back as -0.063
    // below.
    ASSERT_TRUE(t->SetDouble(amount, -0.0625).ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    // The ñ is written to the file as the single byte 0xF1, which XBase prints back as
    // "A\xF1adido".
    ASSERT_TRUE(t->SetText(name, "Añadido").ok());
    ASSERT_TRUE(t->SetDouble(ratio, 2.5).ok());
    ASSERT_TRUE(t->SetLogical(ok, true).ok());
    ASSERT_TRUE(t->SetText(born, "20250101").ok());
  }
  const char* read = R"(
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
for my $i (0 .. $t->last_record) {
  my ($deleted, @v) = $t->get_record($i, 'name', 'amount', 'ratio', 'born', 'ok');
  print join('|', $deleted, map { defined $_ ? $_ : 'undef' } @v), "\n";
}
)";
  r = RunCommand("perl -e " + Quote(read) + " " + Quote(path));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Each line is the deletion flag followed by the five fields, joined with '|'. The appended
  // record never had its amount set, so XBase reads that blank number as undef.
  EXPECT_EQ(r.out,
            "0|Zo\xEB \x80uro|-12.5|3.1416|19991231|1\n"
            "0|Bob|-0.063|0|20240229|0\n"
            "1|Gone|1|1|20000101|1\n"
            "0|A\xF1"
            "adido|undef|2.5|20250101|1\n");  // a blank number is null
}

}  // namespace
}  // namespace kpr::testing
