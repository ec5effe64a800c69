#include "export/books_formats.h"

#include <QString>

namespace kpr {
namespace {

// Digits by hand: printf's formatting was a quarter of a large export.
void AppendUnsigned(unsigned long long n, std::string* out) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  out->append(p, static_cast<size_t>(end - p));
}

void AppendNumber(long long n, std::string* out) {
  if (n < 0) out->push_back('-');
  AppendUnsigned(n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n), out);
}

void AppendDigits(int value, int width, std::string* out) {
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out->append(buf, static_cast<size_t>(width));
}

// A CSV field, quoted when it holds a delimiter, a quote or a line end
// (quotes doubled), as spreadsheets read it.
void AppendCsvField(std::string_view text, std::string* out) {
  bool plain = true;
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Text for one line of a journal: controls and runs of blanks become one
// blank (two blanks end a field in hledger and ledger); `reserved`
// characters become `instead`.
std::string OneLine(std::string_view text, std::string_view reserved, char instead) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || c == ' ') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else if (reserved.find(ch) != std::string_view::npos) {
      if (instead == ' ') {
        if (!out.empty() && out.back() != ' ') out.push_back(' ');
      } else {
        out.push_back(instead);
      }
    } else {
      out.push_back(ch);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A beancount account component: ASCII letters and digits joined by
// dashes, accents dropped (é: e), starting with the number so it starts
// with a digit as the format allows.
std::string BeancountComponent(int number, std::string_view name) {
  const QString plain =
      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).normalized(QString::NormalizationForm_KD);
  std::string out = std::to_string(number);
  bool dash = true;
  for (QChar q : plain) {
    const char16_t c = q.unicode();
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (q.category() == QChar::Mark_NonSpacing) continue;
    if (keep) {
      if (dash) out.push_back('-');
      out.push_back(static_cast<char>(c));
      dash = false;
    } else {
      dash = true;
    }
  }
  return out;
}

// hledger and ledger: what separates account parts (:), starts a comment
// (;), marks a virtual posting (brackets), a price or an assertion (@ =),
// or ends the account name (two blanks, a tab).
constexpr std::string_view kAccountReserved = ":;()[]{}@=*!#|\"";

std::string PlainAccount(const char* root, int number, std::string_view name) {
  std::string out = root;
  out += ':';
  AppendNumber(number, &out);
  const std::string clean = OneLine(name, kAccountReserved, ' ');
  if (!clean.empty()) {
    out += ' ';
    out += clean;
  }
  return out;
}

// A beancount string: backslashes and quotes escaped.
void AppendQuoted(std::string_view text, std::string* out) {
  out->push_back('"');
  for (char c : OneLine(text, "", ' ')) {
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendPosting(std::string_view account, int64_t cents, const BooksExportRequest& request,
                   bool beancount, std::string* out) {
  out->append("    ");
  out->append(account);
  out->append("  ");
  AppendCents(cents, out);
  if (beancount) {
    out->push_back(' ');
    out->append(request.commodity);
  }
  out->push_back('\n');
}

void AppendCsv(const BooksEntry& e, std::string* out) {
  out->append(e.income ? "income," : "expense,");
  AppendIsoDate(e.date, out);
  out->push_back(',');
  AppendNumber(e.account, out);
  out->push_back(',');
  AppendCsvField(e.account_name, out);
  out->append(e.marked ? ",yes," : ",no,");
  AppendNumber(e.folder, out);
  out->push_back(',');
  AppendCsvField(e.folder_name, out);
  out->push_back(',');
  if (e.check != 0) AppendNumber(e.check, out);
  out->push_back(',');
  AppendCsvField(e.text, out);
  out->push_back(',');
  AppendCsvField(e.memo, out);
  out->push_back(',');
  AppendCents(e.cents, out);
  out->append(e.archived ? ",yes\n" : ",no\n");
}

// A transaction: the record's account and the folder's assets, balanced.
// Income credits its account (a negative posting) and debits the assets;
// an expense the other way round.
void AppendJournal(BooksFormat format, const BooksEntry& e, const BooksExportRequest& request,
                   std::string* out) {
  const bool beancount = format == BooksFormat::kBeancount;
  AppendIsoDate(e.date, out);
  out->append(" *");
  if (beancount) {
    if (!e.income) {
      out->push_back(' ');
      AppendQuoted(e.text, out);
    }
    out->push_back(' ');
    AppendQuoted(e.income ? e.text : std::string_view(), out);
    out->push_back('\n');
    if (e.check != 0) {
      out->append("  check: \"");
      AppendNumber(e.check, out);
      out->append("\"\n");
    }
    if (!e.memo.empty()) {
      out->append("  ; ");
      out->append(OneLine(e.memo, "", ' '));
      out->push_back('\n');
    }
  } else {
    if (e.check != 0) {
      out->append(" (");
      AppendNumber(e.check, out);
      out->push_back(')');
    }
    // A semicolon would start the comment; a leading parenthesis would be
    // read as the code.
    std::string text = OneLine(e.text, ";", ',');
    if (!text.empty() && text.front() == '(') text.front() = '[';
    if (!text.empty()) {
      out->push_back(' ');
      out->append(text);
    }
    const std::string memo = OneLine(e.memo, "", ' ');
    if (!memo.empty()) {
      out->append("  ; ");
      out->append(memo);
    }
    out->push_back('\n');
  }
  if (e.income) {
    AppendPosting(e.assets_account, e.cents, request, beancount, out);
    AppendPosting(e.journal_account, -e.cents, request, beancount, out);
  } else {
    AppendPosting(e.journal_account, e.cents, request, beancount, out);
    AppendPosting(e.assets_account, -e.cents, request, beancount, out);
  }
  out->push_back('\n');
}

}  // namespace

void AppendIsoDate(int ymd, std::string* out) {
  if (ymd <= 0) return;
  AppendDigits(ymd / 10000, 4, out);
  out->push_back('-');
  AppendDigits(ymd / 100 % 100, 2, out);
  out->push_back('-');
  AppendDigits(ymd % 100, 2, out);
}

std::string_view CsvHeader() {
  return "kind,date,account number,account name,taxable/deductible,folder number,folder name,"
         "check number,payee/description,memo,amount,archived\n";
}

void AppendCents(int64_t cents, std::string* out) {
  if (cents < 0) out->push_back('-');
  const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  AppendUnsigned(magnitude / 100, out);
  out->push_back('.');
  AppendDigits(static_cast<int>(magnitude % 100), 2, out);
}

std::string JournalAccount(BooksFormat format, bool income, int number, std::string_view name) {
  if (format == BooksFormat::kBeancount) {
    return std::string(income ? "Income:" : "Expenses:") + BeancountComponent(number, name);
  }
  return PlainAccount(income ? "income" : "expenses", number, name);
}

std::string AssetsAccount(BooksFormat format, int folder, std::string_view name) {
  if (format == BooksFormat::kBeancount) return "Assets:" + BeancountComponent(folder, name);
  return PlainAccount("assets", folder, name);
}

void AppendEntry(BooksFormat format, const BooksEntry& e, const BooksExportRequest& request,
                 std::string* out) {
  if (format == BooksFormat::kCsv) {
    AppendCsv(e, out);
  } else {
    AppendJournal(format, e, request, out);
  }
}

}  // namespace kpr
