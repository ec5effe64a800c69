// The payment import: payment tables of several layouts, which payments
// become income, which earlier income is removed, and that the payment
// table is never written.
#include <algorithm>
#include <functional>

#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "engine/coding.h"
#include "tests/bulk/bulk_fixture.h"

namespace kpr::testing {
namespace {

// The default range of Import is January 2025, with both ends inclusive.
const QDate kFrom(2025, 1, 1), kThrough(2025, 1, 31);

class PaymentImportTest : public BulkFixture {
 protected:
  std::string Pmt() const { return Path("pmt.dbf"); }

  // Opens the three tables, imports, and then closes everything, so each call starts from and
  // leaves written books. An empty file argument means the default table.
  Status Import(PaymentImportResult* result, int account = 1, int folder = 1,
                QDate from = kFrom, QDate through = kThrough, std::string file = "") {
    store_->OpenIncomes();
    store_->OpenFolders();
    store_->OpenIncomeAccounts();
    // The options are, in order: file, from, through, account and folder.
    Status s = ImportPayments(*store_, {file.empty() ? Pmt() : file, from, through, account, folder},
                              result);
    store_->CloseAll();
    return s;
  }

  // The income the import made, as (date, cents, description).
  std::vector<Rec> Imported() {
    // Keeps only records flagged as imported and drops hand entries.
    std::vector<Rec> out;
    for (const Rec& r : Read(true)) {
      if (r.imported) out.push_back(r);
    }
    return out;
  }
};

// One payment table layout and what it must give.
struct Layout {
  const char* name;
  std::vector<DbfField> fields;
  // Each row holds one text per field, in the order of the layout's fields.
  std::vector<std::vector<std::string>> rows;  // in field order
  std::vector<Rec> want;
  // The expected counts of undated and deleted payments that were skipped.
  long undated, deleted;
};

// Builds an expected imported record of account 1 and folder 1.
Rec Imp(QDate d, qint64 cents, const char* text) { return {d, 1, cents, 1, false, true, text}; }

// TextInvoice: 20241231 and 20250201 fall outside January, " 0042  " is trimmed, an empty IVNO
// leaves the description ending in "#", and -3.10 gives -310. The second layout matches fields
// whatever their case and position, rounding 7.1250 to 713 and 0.0049 to 0. The third leaves out a
// "*" row and a blank date.
const Layout kLayouts[] = {
    {"TextInvoice",
     {Field("PDATE", 'D', 8), Field("PAMT", 'N', 10, 2), Field("IVNO", 'C', 8)},
     {{"20241231", "5.00", "A1"}, {"20250101", "12.50", " 0042  "}, {"20250131", "-3.10", ""},
      {"20250201", "9.00", "late"}},
     {Imp(kFrom, 1250, "Payment on Invoice #0042"), Imp(kThrough, -310, "Payment on Invoice #")},
     0, 0},
    {"NumericInvoiceExtraFieldsOddWidths",
     {Field("CUST", 'C', 3), Field("ivno", 'N', 7), Field("Pamt", 'N', 15, 4),
      Field("NOTE", 'C', 41), Field("pdate", 'D', 8)},
     {{"abc", "1234", "7.1250", "x", "20250115"}, {"def", "77", "0.0049", "", "20250116"}},
     {Imp(QDate(2025, 1, 15), 713, "Payment on Invoice #1234"),
      Imp(QDate(2025, 1, 16), 0, "Payment on Invoice #77")},
     0, 0},
    {"DeletedAndUndatedLeftOut",
     {Field("PDATE", 'D', 8), Field("PAMT", 'N', 9, 2), Field("IVNO", 'C', 6)},
     {{"*20250110", "1.00", "gone"}, {"", "2.00", "nodate"}, {"20250111", "3.00", "kept"}},
     {Imp(QDate(2025, 1, 11), 300, "Payment on Invoice #kept")},
     1, 1},
};

class PaymentLayoutTest : public PaymentImportTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PaymentLayoutTest, ImportsTheLivePaymentsDatedInTheRange) {
  const Layout& l = GetParam();
  WritePaymentTable(Pmt(), l.fields, l.rows);
  // The bytes before the import, compared afterwards to show the payment table is only read.
  const std::string bytes = ReadFileBytes(Pmt());
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  EXPECT_EQ(Imported(), l.want);
  EXPECT_EQ(r.imported, static_cast<long>(l.want.size()));
  EXPECT_EQ(r.undated, l.undated);
  EXPECT_EQ(r.deleted, l.deleted);
  EXPECT_EQ(ReadFileBytes(Pmt()), bytes);
  ExpectChecked();
}

// Each instance is named after its layout.
INSTANTIATE_TEST_SUITE_P(Layouts, PaymentLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<DbfField> kPlain = {Field("PDATE", 'D', 8), Field("PAMT", 'N', 10, 2),
                                      Field("IVNO", 'C', 8)};

// A payment table whose header disagrees with its file is refused whole,
// never read in part, and never mended; the earlier import of the range
// stays.
TEST_F(PaymentImportTest, AHeaderThatDisagreesWithTheFileIsRefused) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* said;
  };
  // Each case damages the written table. In the dBase header, offset 4 holds the 32-bit record
  // count, offsets 8–9 the header length and offsets 10–11 the record length. Each record here
  // takes 1 deletion byte plus 8+10+8, which is 27.
  const Case cases[] = {
      {"cut inside the last record", [](std::string& b) { b.resize(b.size() - 10); },
       "the header counts 3 records but the file holds 2"},
      {"a count below the records", [](std::string& b) { EncodeFixed32(b.data() + 4, 1); },
       "the header counts 1 records but the file holds 3"},
      {"a count above the records", [](std::string& b) { EncodeFixed32(b.data() + 4, 4); },
       "the header counts 4 records but the file holds 3"},
      {"a record length past the fields", [](std::string& b) { b[10] = 100; }, "pmt.dbf"},
      {"a record length one past the fields, the file grown to match",
       [](std::string& b) {
         const size_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
         b[10] = 28;
         // The file grows to exactly three 28-byte records, so the count agrees and only the
         // record length is wrong.
         b.resize(header + 3 * 28, ' ');
       },
       "record length 28 but its fields need 27"},
  };
  // An earlier import in the range that every refusal must leave in place.
  Add(true, {{kFrom.addDays(2), 1, 100, 1, false, true, "earlier import"}});
  const Books before = ReadBooks(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is deleted and written again, so each case damages a fresh copy.
    std::remove(Pmt().c_str());
    WritePaymentTable(Pmt(), kPlain,
                      {{"20250105", "1.00", "1"}, {"20250106", "2.00", "2"}, {"20250107", "3.00", "3"}});
    std::string bytes = ReadFileBytes(Pmt());
    c.damage(bytes);
    WriteFileBytes(Pmt(), bytes);
    PaymentImportResult r;
    Status s = Import(&r);
    EXPECT_TRUE(s.IsCorruption()) << s.ToString();
    EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
    EXPECT_EQ(ReadBooks(dir_.path()), before);
    // The damaged bytes are still there after the import, so the table was not repaired.
    EXPECT_EQ(ReadFileBytes(Pmt()), bytes);
  }
}

// A payment's date is the full date the table holds: no century window,
// which is for two-digit years typed by a person. Importing the range
// again replaces what the first import made.
TEST_F(PaymentImportTest, PaymentsKeepTheirFullDates) {
  // Dates across five centuries; the range from 1-01-01 through 9999-12-31 holds them all.
  WritePaymentTable(Pmt(), kPlain,
                    {{"19800601", "1.00", "a"}, {"18990101", "2.00", "b"}, {"21000101", "3.00", "c"},
                     {"00010101", "4.00", "d"}, {"99991231", "5.00", "e"}});
  const QDate first(1, 1, 1), last(9999, 12, 31);
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r, 1, 1, first, last).ok());
  EXPECT_EQ(r.imported, 5);
  std::vector<QDate> dates;
  for (const Rec& rec : Imported()) dates.push_back(rec.date);
  std::sort(dates.begin(), dates.end());
  EXPECT_EQ(dates, (std::vector<QDate>{first, QDate(1899, 1, 1), QDate(1980, 6, 1),
                                       QDate(2100, 1, 1), last}));
  const std::vector<Rec> once = Read(true);
  // Each repeat removes the 5 earlier imports and adds the same 5, leaving the records equal.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(Import(&r, 1, 1, first, last).ok());
    EXPECT_EQ(r.removed, 5);
    EXPECT_EQ(r.imported, 5);
    EXPECT_EQ(Read(true), once);
  }
  // A range of those years alone finds them too.
  ASSERT_TRUE(Import(&r, 1, 1, QDate(1980, 1, 1), QDate(1990, 12, 31)).ok());
  EXPECT_EQ(r.removed, 1);
  EXPECT_EQ(r.imported, 1);
  EXPECT_EQ(Read(true).size(), once.size());
  ExpectChecked();
}

// PAMT must be a numeric field and each amount a number that income can
// hold; anything else refuses the whole import, naming the record.
TEST_F(PaymentImportTest, AnAmountThatIsNoExactNumberRefusesTheImport) {
  struct Case {
    std::vector<DbfField> fields;
    std::string amount;
    const char* said;
  };
  // A 40-digit numeric field, wide enough to hold amounts that are too large.
  const std::vector<DbfField> wide = {Field("PDATE", 'D', 8), Field("PAMT", 'N', 40, 0),
                                      Field("IVNO", 'C', 8)};
  const std::vector<DbfField> date_amount = {Field("PDATE", 'D', 8), Field("PAMT", 'D', 8),
                                             Field("IVNO", 'C', 8)};
  const std::vector<DbfField> logical_amount = {Field("PDATE", 'D', 8), Field("PAMT", 'L', 1),
                                                Field("IVNO", 'C', 8)};
  const std::vector<DbfField> text_amount = {Field("PDATE", 'D', 8), Field("PAMT", 'C', 10),
                                             Field("IVNO", 'C', 8)};
  const Case cases[] = {
      {kPlain, "abc", "record 2: PAMT 'abc' is not a number"},
      {kPlain, "12,50", "record 2: PAMT '12,50' is not a number"},
      {kPlain, "1e5", "record 2: PAMT '1e5' is not a number"},
      {kPlain, "1.2.3", "record 2: PAMT '1.2.3' is not a number"},
      {kPlain, "**********", "record 2: PAMT '**********' is not a number"},
      {kPlain, "", "record 2: PAMT '' is blank"},
      {wide, std::string(37, '9'), "is too large for an amount"},
      {wide, "12345678901234", "is too large for an amount"},
      {wide, "12345678901.23", "does not fit INC5's IncAmt field"},
      {date_amount, "20240115", "PAMT is a field of type D, not a number"},
      {logical_amount, "T", "PAMT is a field of type L, not a number"},
      {text_amount, "12.50", "PAMT is a field of type C, not a number"},
  };
  Add(true, {{kFrom.addDays(2), 1, 100, 1, false, true, "earlier import"}});
  const Books before = ReadBooks(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    std::remove(Pmt().c_str());
    // The text under test sits in the second record, so the messages name record 2. The first
    // amount is "1" only for a numeric field.
    WritePaymentTable(Pmt(), c.fields, {{"20250105", c.fields[1].type == 'N' ? "1" : "", "1"},
                                        {"20250106", c.amount, "2"}});
    // The engine may refuse to write some of these texts; the bytes go in
    // as they are.
    std::string bytes = ReadFileBytes(Pmt());
    // Header length and record length are read little-endian from offsets 8–9 and 10–11 of the
    // header.
    const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const size_t length = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    std::string field(c.fields[1].width, ' ');
    // The text goes flush right in a field of blanks. For kPlain, "abc" starts at offset 7 of the
    // 10 places.
    field.replace(field.size() - std::min(field.size(), c.amount.size()), c.amount.size(), c.amount);
    // The second record starts at header plus one record length. The offset then skips its
    // deletion byte and the 8 bytes of PDATE to reach PAMT.
    bytes.replace(header + length + 1 + 8, field.size(), field);
    WriteFileBytes(Pmt(), bytes);
    PaymentImportResult r;
    Status s = Import(&r);
    // The refusal may be of any kind, but the books must stay as they were.
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
    EXPECT_EQ(ReadBooks(dir_.path()), before);
  }
}

TEST_F(PaymentImportTest, AmountsInAnyNumberFormImportRoundedToCents) {
  const std::vector<DbfField> fields = {Field("PDATE", 'D', 8), Field("PAMT", 'F', 12, 4),
                                        Field("IVNO", 'C', 12)};
  WritePaymentTable(Pmt(), fields,
                    {{"20250105", "12.5", "a"}, {"20250106", "+3", "b"}, {"20250107", "-0.1000", "c"},
                     {"20250108", "0012.0000", "d"}, {"20250109", "2.675", "e"}, {"20250110", "-2.6749", "f"}});
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  std::vector<qint64> cents;
  for (const Rec& rec : Imported()) cents.push_back(rec.cents);
  EXPECT_EQ(cents, (std::vector<qint64>{1250, 300, -10, 1200, 268, -267}));
}

// Control characters of IVNO never reach the income description.
TEST_F(PaymentImportTest, ControlCharactersOfTheInvoiceBecomeBlanks) {
  WritePaymentTable(Pmt(), kPlain, {{"20250105", "1.00", "x"}});
  std::string bytes = ReadFileBytes(Pmt());
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  // IVNO of the first record starts after 1 deletion byte, 8 of PDATE and 10 of PAMT. The length
  // argument keeps the embedded NUL in the string.
  bytes.replace(header + 1 + 8 + 10, 8, std::string("A\tB\nC\0D\r", 8));
  WriteFileBytes(Pmt(), bytes);
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  ASSERT_EQ(Imported().size(), 1u);
  // Tab, newline, NUL and CR each become a blank, and the trailing one is trimmed away.
  EXPECT_EQ(Imported()[0].text, "Payment on Invoice #A B C D");
}

TEST_F(PaymentImportTest, AMissingFieldIsNotAPaymentTable) {
  // Leaving out any one of the three fields gives a corruption status naming that field.
  for (const char* missing : {"PDATE", "PAMT", "IVNO"}) {
    std::vector<DbfField> fields;
    for (const DbfField& f : kPlain) {
      if (f.name != missing) fields.push_back(f);
    }
    std::remove(Pmt().c_str());
    WritePaymentTable(Pmt(), fields, {});
    PaymentImportResult r;
    Status s = Import(&r);
    EXPECT_TRUE(s.IsCorruption()) << missing << ": " << s.ToString();
    EXPECT_NE(s.message().find(missing), std::string::npos);
  }
  PaymentImportResult r;
  // A table that does not exist is reported as not found rather than as corruption.
  EXPECT_TRUE(Import(&r, 1, 1, kFrom, kThrough, Path("none.dbf")).IsNotFound());
}

TEST_F(PaymentImportTest, ABadDateAnywhereChangesNothing) {
  Add(true, {{kFrom, 1, 100, 1, false, true, "earlier import"}});
  // Record 1 is valid, but the bad date in record 2 refuses the whole import, and the earlier
  // import stays.
  WritePaymentTable(Pmt(), kPlain, {{"20250105", "1.00", "1"}, {"2025XX06", "2.00", "2"}});
  const Books before = ReadBooks(dir_.path());
  PaymentImportResult r;
  Status s = Import(&r);
  EXPECT_TRUE(s.IsCorruption()) << s.ToString();
  EXPECT_NE(s.message().find("record 2"), std::string::npos);
  EXPECT_EQ(ReadBooks(dir_.path()), before);
}

TEST_F(PaymentImportTest, ImportingTwiceEqualsImportingOnce) {
  WritePaymentTable(Pmt(), kPlain, {{"20250105", "1.00", "1"}, {"20250106", "2.00", "2"}});
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  const std::vector<Rec> once = Read(true);
  ASSERT_TRUE(Import(&r).ok());
  // The second run removes the two records the first one made and adds them again.
  EXPECT_EQ(r.removed, 2);
  EXPECT_EQ(Read(true), once);
  EXPECT_TRUE(store_->PackPending());
  ExpectChecked();
}

TEST_F(PaymentImportTest, RemovesEarlierImportsOfEveryAccountAndFolderButNeverHandEntries) {
  // In the range, imported records go whatever their account and folder, including one on the
  // through date. The hand entry and the record the day after the range stay, so 2 are removed.
  Add(true, {{kFrom, 1, 100, 1, false, false, "by hand"},
             {kFrom, 2, 200, 2, false, true, "imported, other account and folder"},
             {kThrough, 3, 300, 1, false, true, "imported, through"},
             {kThrough.addDays(1), 1, 400, 1, false, true, "imported, after"}});
  WritePaymentTable(Pmt(), kPlain, {});  // no payment in the range
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  EXPECT_EQ(r.removed, 2);
  std::vector<QString> left;
  for (const Rec& rec : Read(true)) left.push_back(rec.text);
  EXPECT_EQ(left, (std::vector<QString>{"by hand", "imported, after"}));
}

TEST_F(PaymentImportTest, UndoPutsBackTheRemovedAndDropsTheImported) {
  Add(true, {{kFrom, 2, 200, 2, false, true, "earlier import"}});
  WritePaymentTable(Pmt(), kPlain, {{"20250105", "1.00", "1"}});
  const std::vector<Rec> before = Read(true);
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  // The question counts what the undo writes, in the change's terms.
  const auto last = LastBulkChange(*store_);
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(UndoQuestion(*last).contains(
      "1 record it changed is put back as it was before it, and the 1 record it added is deleted."))
      << UndoQuestion(*last).toStdString();
  long restored = 0;
  ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
  // Two records are restored: the removed earlier import comes back and the one added record is
  // deleted.
  EXPECT_EQ(restored, 2);
  EXPECT_EQ(Read(true), before);
  ExpectChecked();
}

TEST_F(PaymentImportTest, DefaultPaymentFileIsTheDataDirectorysAnyCase) {
  // With no payment table in the data directory, the result is empty; an upper-case PMT.DBF is
  // found.
  EXPECT_EQ(PaymentFileIn(dir_.path()), "");
  WritePaymentTable(Path("PMT.DBF"), kPlain, {});
  EXPECT_EQ(PaymentFileIn(dir_.path()), Path("PMT.DBF"));
  EXPECT_EQ(DefaultPaymentFile(dir_.path()), Path("PMT.DBF"));
}

}  // namespace
}  // namespace kpr::testing
