// The payment import: payment tables of several layouts, which payments
// become income, which earlier income is removed, and that the payment
// table is never written.
#include "bulk/bulk_undo.h"
#include "bulk/payment_import.h"
#include "engine/coding.h"
#include "tests/bulk/bulk_fixture.h"

namespace kpr::testing {
namespace {

const QDate kFrom(2025, 1, 1), kThrough(2025, 1, 31);

class PaymentImportTest : public BulkFixture {
 protected:
  std::string Pmt() const { return Path("pmt.dbf"); }

  Status Import(PaymentImportResult* result, int account = 1, int folder = 1,
                QDate from = kFrom, QDate through = kThrough, std::string file = "") {
    store_->OpenIncomes();
    store_->OpenFolders();
    store_->OpenIncomeAccounts();
    Status s = ImportPayments(*store_, {file.empty() ? Pmt() : file, from, through, account, folder},
                              result);
    store_->CloseAll();
    return s;
  }

  // The income the import made, as (date, cents, description).
  std::vector<Rec> Imported() {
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
  std::vector<std::vector<std::string>> rows;  // in field order
  std::vector<Rec> want;
  long undated, deleted;
};

Rec Imp(QDate d, qint64 cents, const char* text) { return {d, 1, cents, 1, false, true, text}; }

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

INSTANTIATE_TEST_SUITE_P(Layouts, PaymentLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<DbfField> kPlain = {Field("PDATE", 'D', 8), Field("PAMT", 'N', 10, 2),
                                      Field("IVNO", 'C', 8)};

TEST_F(PaymentImportTest, ATooLargeRecordCountIsReadButNeverMended) {
  WritePaymentTable(Pmt(), kPlain, {{"20250105", "1.00", "1"}, {"20250106", "2.00", "2"}});
  // The header counts three records; the file holds two. A writable open
  // of the engine would mend this count.
  std::string bytes = ReadFileBytes(Pmt());
  EncodeFixed32(bytes.data() + 4, 3);
  WriteFileBytes(Pmt(), bytes);
  PaymentImportResult r;
  ASSERT_TRUE(Import(&r).ok());
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(ReadFileBytes(Pmt()), bytes);
}

TEST_F(PaymentImportTest, AMissingFieldIsNotAPaymentTable) {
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
  EXPECT_TRUE(Import(&r, 1, 1, kFrom, kThrough, Path("none.dbf")).IsNotFound());
}

TEST_F(PaymentImportTest, ABadDateAnywhereChangesNothing) {
  Add(true, {{kFrom, 1, 100, 1, false, true, "earlier import"}});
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
  EXPECT_EQ(r.removed, 2);
  EXPECT_EQ(Read(true), once);
  EXPECT_TRUE(store_->PackPending);
  ExpectChecked();
}

TEST_F(PaymentImportTest, RemovesEarlierImportsOfEveryAccountAndFolderButNeverHandEntries) {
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
  long restored = 0;
  ASSERT_TRUE(UndoLastBulkChange(*store_, &restored).ok());
  EXPECT_EQ(restored, 2);
  EXPECT_EQ(Read(true), before);
  ExpectChecked();
}

TEST_F(PaymentImportTest, DefaultPaymentFileIsTheDataDirectorysAnyCase) {
  EXPECT_EQ(PaymentFileIn(dir_.path()), "");
  WritePaymentTable(Path("PMT.DBF"), kPlain, {});
  EXPECT_EQ(PaymentFileIn(dir_.path()), Path("PMT.DBF"));
  EXPECT_EQ(DefaultPaymentFile(dir_.path()), Path("PMT.DBF"));
}

}  // namespace
}  // namespace kpr::testing
