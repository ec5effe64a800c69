#include "data/payment_table.h"

#include <algorithm>
#include <memory>

#include "data/scanned_record.h"
#include "engine/codepage.h"
#include "engine/dbf_table.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

std::string Trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Eight digits yyyymmdd as a date; invalid otherwise.
QDate YmdDate(const std::string& text) {
  if (text.size() != 8) return QDate();
  for (char c : text) {
    if (c < '0' || c > '9') return QDate();
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  return QDate(number(0, 4), number(4, 2), number(6, 2));
}

}  // namespace

Status ReadPaymentTable(FileSystem* fs, const std::string& path, PaymentTable* out) {
  *out = PaymentTable();
  std::unique_ptr<DbfTable> table;
  KPR_RETURN_IF_ERROR(DbfTable::Open(fs, path, /*writable=*/false, &table));
  const std::vector<DbfField>& fields = table->fields();
  auto find = [&](const char* name) -> const DbfField* {
    for (const auto& f : fields) {
      if (EqualNoCase(f.name, name)) return &f;
    }
    return nullptr;
  };
  const DbfField* pdate = find("PDATE");
  const DbfField* pamt = find("PAMT");
  const DbfField* ivno = find("IVNO");
  for (auto [field, name] : {std::pair{pdate, "PDATE"}, {pamt, "PAMT"}, {ivno, "IVNO"}}) {
    if (field == nullptr) {
      return Status::Corruption(path + ": not a payment table (no field " + name + ")");
    }
  }
  Status bad;
  // Room for them all at once (a count past the file's end is not trusted).
  out->payments.reserve(std::min<size_t>(table->record_count(), size_t{1} << 20));
  Status s = table->Scan([&](uint32_t recno, const char* rec) {
    ++out->records;
    if (rec[0] == '*') {
      ++out->deleted;
      return true;
    }
    const std::string date = Trimmed(std::string_view(rec + pdate->offset, pdate->width));
    if (date.empty()) {
      ++out->undated;
      return true;
    }
    Payment p;
    p.recno = recno;
    p.date = YmdDate(date);
    if (!p.date.isValid()) {
      bad = Status::Corruption(path + " record " + std::to_string(recno) + ": PDATE '" + date +
                               "' is not a date");
      return false;
    }
    p.amount = AmountFromFieldText(std::string_view(rec + pamt->offset, pamt->width));
    p.invoice = Cp1252ToUtf8(Trimmed(std::string_view(rec + ivno->offset, ivno->width)));
    out->payments.push_back(std::move(p));
    return true;
  });
  if (s.ok()) s = bad;
  return s;
}

}  // namespace kpr
