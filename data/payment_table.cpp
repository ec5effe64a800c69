#include "data/payment_table.h"

#include <memory>

#include "engine/codepage.h"
#include "engine/dbf_table.h"
#include "engine/dbf_value.h"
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

// The amount of a number's text (StrictNumberText) in cents, rounded half
// away from zero past the cents as the income's two-decimal field stores
// it (decimal digits, never a binary fraction); "" or why it is no amount.
std::string AmountOf(std::string_view text, Money* out) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return "is blank";
  if (!StrictNumberText(text)) return "is not a number";
  size_t i = text.find_first_not_of(' ');
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  int64_t cents = 0;
  int whole = 0, decimals = 0;
  bool point = false, round_up = false;
  for (; i < text.size() && text[i] != ' '; ++i) {
    const char c = text[i];
    if (c == '.') {
      point = true;
      continue;
    }
    const int digit = c - '0';
    if (!point) {
      if (cents == 0 && digit == 0) continue;  // leading zeros
      if (++whole > 13) return "is too large for an amount";
      cents = cents * 10 + digit;
    } else if (decimals < 2) {
      cents = cents * 10 + digit;
      ++decimals;
    } else if (decimals++ == 2) {
      round_up = digit >= 5;
    }
  }
  for (; decimals < 2; ++decimals) cents *= 10;
  if (round_up) ++cents;
  *out = Money::FromCents(negative ? -cents : cents);
  return "";
}

// IVNO as it goes into a description: tabs, line breaks, NUL bytes and
// other control characters become blanks.
std::string InvoiceText(std::string_view raw) {
  std::string bytes(raw);
  for (char& c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return Cp1252ToUtf8(Trimmed(bytes));
}

}  // namespace

Status ScanPayments(FileSystem* fs, const std::string& path,
                    const std::function<Status(const Payment&)>& payment, PaymentCounts* counts) {
  *counts = PaymentCounts();
  std::unique_ptr<DbfTable> table;
  KPR_RETURN_IF_ERROR(DbfTable::Open(fs, path, /*writable=*/false, &table));
  // Another program's file is read only as far as its header and its
  // length agree; one that disagrees is refused whole, so no part of it is
  // taken for all of it.
  if (table->records_in_file() != table->stored_count()) {
    return Status::Corruption(path + ": the header counts " + std::to_string(table->stored_count()) +
                              " records but the file holds " +
                              std::to_string(table->records_in_file()) +
                              " (the file is damaged or still being written)");
  }
  KPR_RETURN_IF_ERROR(table->CheckRecordLength());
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
  if (pamt->type != 'N' && pamt->type != 'F') {
    return Status::Corruption(path + ": not a payment table (PAMT is a field of type " +
                              std::string(1, pamt->type) + ", not a number)");
  }
  Status stop;
  Payment p;
  KPR_RETURN_IF_ERROR(table->Scan([&](uint32_t recno, const char* rec) {
    ++counts->records;
    // Named only when something is wrong with it.
    auto where = [&] { return path + " record " + std::to_string(recno); };
    if (rec[0] == '*') {
      ++counts->deleted;
      return true;
    }
    if (rec[0] != ' ') {
      stop = Status::Corruption(where() + ": no deletion mark (the file is not laid out as its "
                                        "header says)");
      return false;
    }
    const std::string date = Trimmed(std::string_view(rec + pdate->offset, pdate->width));
    if (date.empty()) {
      ++counts->undated;
      return true;
    }
    p.recno = recno;
    p.date = YmdDate(date);
    p.ymd = date;
    if (!p.date.isValid()) {
      stop = Status::Corruption(where() + ": PDATE '" + date + "' is not a date");
      return false;
    }
    const std::string_view amount(rec + pamt->offset, pamt->width);
    const std::string fault = AmountOf(amount, &p.amount);
    if (!fault.empty()) {
      stop = Status::Corruption(where() + ": PAMT '" + Trimmed(amount) + "' " + fault);
      return false;
    }
    p.invoice = InvoiceText(std::string_view(rec + ivno->offset, ivno->width));
    stop = payment(p);
    return stop.ok();
  }));
  return stop;
}

}  // namespace kpr
