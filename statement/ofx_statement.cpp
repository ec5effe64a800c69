#include "statement/ofx_statement.h"

#include <libofx/libofx.h>

#include <QDateTime>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "statement/ofx_transaction_scan.h"
#include "statement/statement_format.h"
#include "statement/statement_values.h"
#include "statement/text_decoding.h"
#include "text/amount_text.h"

namespace kpr {
namespace {

// A transaction as libofx gives it.
struct LibofxTransaction {
  std::string fitid, name, memo, check, account;
  bool has_amount = false, has_date = false;
  double amount = 0;
  time_t posted = 0;
};

struct LibofxResult {
  bool statement = false;
  int accounts = 0, investment_accounts = 0;
  std::map<std::string, std::string> account_numbers;  // libofx's account id -> ACCTID
  std::vector<LibofxTransaction> transactions;
};

// libofx's text fields are fixed arrays that it leaves unterminated when the
// file's text fills them.
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

int OnAccount(const OfxAccountData account, void* data) {
  auto* result = static_cast<LibofxResult*>(data);
  ++result->accounts;
  if (account.account_type_valid && (account.account_type == OfxAccountData::OFX_INVESTMENT ||
                                     account.account_type == OfxAccountData::OFX_401K)) {
    ++result->investment_accounts;
  }
  if (account.account_id_valid && account.account_number_valid) {
    result->account_numbers[Field(account.account_id)] = Field(account.account_number);
  }
  return 0;
}

int OnStatement(const OfxStatementData /*statement*/, void* data) {
  static_cast<LibofxResult*>(data)->statement = true;
  return 0;
}

int OnTransaction(const OfxTransactionData t, void* data) {
  auto* result = static_cast<LibofxResult*>(data);
  // Trades in an investment statement are no bank lines; its cash moving in
  // and out (INVBANKTRAN, a bank transaction inside) is.
  if (t.invtransactiontype_valid && t.invtransactiontype != OFX_INVBANKTRAN) return 0;
  LibofxTransaction tx;
  if (t.fi_id_valid) tx.fitid = Field(t.fi_id);
  if (t.name_valid) tx.name = Field(t.name);
  if (t.memo_valid) tx.memo = Field(t.memo);
  if (t.check_number_valid) tx.check = Field(t.check_number);
  if (t.account_ptr != nullptr && t.account_ptr->account_number_valid) {
    tx.account = Field(t.account_ptr->account_number);
  } else if (t.account_id_valid) {
    const auto it = result->account_numbers.find(Field(t.account_id));
    if (it != result->account_numbers.end()) tx.account = it->second;
  }
  tx.has_amount = t.amount_valid != 0;
  tx.amount = t.amount;
  tx.has_date = t.date_posted_valid != 0;
  tx.posted = t.date_posted;
  result->transactions.push_back(std::move(tx));
  return 0;
}

// libofx keeps its message switches and parser in globals.
std::mutex& LibofxMutex() {
  static std::mutex mutex;
  return mutex;
}

void SilenceLibofx() {
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = 0;
  ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = 0;
  ofx_ERROR_msg = ofx_show_position = 0;
}

// libofx_proc_file's own result is left aside: it complains of what it
// reads past (an unknown entity, a missing end tag), so the file is judged
// by what it gave.
void RunLibofx(const std::string& path, LibofxResult* result) {
  std::lock_guard<std::mutex> lock(LibofxMutex());
  SilenceLibofx();
  LibofxContextPtr context = libofx_get_new_context();
  ofx_set_account_cb(context, OnAccount, result);
  ofx_set_statement_cb(context, OnStatement, result);
  ofx_set_transaction_cb(context, OnTransaction, result);
  libofx_proc_file(context, path.c_str(), OFX);
  libofx_free_context(context);
}

// libofx passes on the file's text as UTF-8 when it knows the charset, its
// bytes otherwise.
QString LibofxText(const std::string& s) {
  const std::string_view bytes(s);
  return DecodeText(bytes, IsValidUtf8(bytes) ? TextEncoding::kUtf8 : TextEncoding::kCp1252).trimmed();
}

// OFX amounts use a point, or in some European files a comma.
bool ParseOfxAmount(const QString& text, Money* out) {
  const DecimalMark mark = text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('.'))
                               ? DecimalMark::kComma
                               : DecimalMark::kPoint;
  return ParseStatementAmount(text, mark, out);
}

bool RoundedCents(double amount, Money* out) {
  const std::optional<qint64> cents = RoundToScaled(amount, 2);
  if (!cents || std::llabs(*cents) >= 100'000'000'000'000'000LL) return false;
  *out = Money::FromCents(*cents);
  return true;
}

// Whether the scan's transactions are libofx's, one for one in order: the
// same count and the same FITIDs (libofx keeps 255 bytes of a longer one).
// Amounts are compared only where there are no FITIDs: where the text and
// libofx's double differ it is libofx that misread ("1,500.00" is 1.5 to it).
bool PairsWith(const std::vector<OfxScannedTransaction>& scanned, const std::vector<LibofxTransaction>& txs) {
  if (scanned.size() != txs.size()) return false;
  for (size_t i = 0; i < txs.size(); ++i) {
    const std::string text_fitid = scanned[i].fitid.toStdString();
    const std::string fitid = LibofxText(txs[i].fitid).toStdString();
    const bool cut = txs[i].fitid.size() >= OFX_FITID_LENGTH - 1;
    if (cut ? !text_fitid.starts_with(fitid) : text_fitid != fitid) return false;
    Money text_amount, libofx_amount;
    if (fitid.empty() && txs[i].has_amount && ParseOfxAmount(scanned[i].amount, &text_amount) &&
        RoundedCents(txs[i].amount, &libofx_amount) && std::llabs((text_amount - libofx_amount).cents()) > 1) {
      return false;
    }
  }
  return true;
}

bool HasOfxTag(std::string_view bytes) {
  for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    const std::string_view tag = bytes.substr(at + 1, 4);
    if (tag.size() == 4 && (tag[0] | 0x20) == 'o' && (tag[1] | 0x20) == 'f' && (tag[2] | 0x20) == 'x' &&
        (tag[3] == '>' || tag[3] == ' ')) {
      return true;
    }
  }
  return false;
}

}  // namespace

Status ParseOfxStatement(const std::string& path, StatementFormat format, Statement* out) {
  out->format = format;
  out->file = path;
  out->lines.clear();
  out->problems.clear();
  std::string bytes;
  KPR_RETURN_IF_ERROR(ReadStatementBytes(path, &bytes));
  if (!HasOfxTag(bytes)) return Status::Corruption(path + ": not an OFX file (it has no <OFX> tag)");
  const std::vector<OfxScannedTransaction> scanned = ScanOfxTransactions(bytes);
  bytes.clear();
  bytes.shrink_to_fit();

  LibofxResult result;
  RunLibofx(path, &result);
  if (!result.statement && result.accounts == 0 && result.transactions.empty()) {
    return Status::Corruption(path + ": holds no bank or credit card statement");
  }
  if (result.transactions.empty() && result.accounts > 0 && result.accounts == result.investment_accounts) {
    return Status::Corruption(path +
                              ": an investment statement (only bank and credit card statements are read)");
  }

  const bool paired = PairsWith(scanned, result.transactions);
  for (size_t i = 0; i < result.transactions.size(); ++i) {
    const LibofxTransaction& tx = result.transactions[i];
    const OfxScannedTransaction* scan = paired ? &scanned[i] : nullptr;
    StatementLine line;
    line.line = scan != nullptr ? scan->line : 0;
    bool has_amount = scan != nullptr && ParseOfxAmount(scan->amount, &line.amount);
    if (!has_amount && tx.has_amount) has_amount = RoundedCents(tx.amount, &line.amount);
    if (scan != nullptr) {
      line.date = OfxDate(scan->posted);
    } else if (tx.has_date && tx.posted > 0) {  // libofx gives 0 for a missing DTPOSTED
      line.date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(tx.posted), Qt::UTC).date();
    }
    if (!has_amount || !line.date.isValid()) {
      out->problems.push_back(
          {line.line, 0,
           !line.date.isValid() ? QStringLiteral("the transaction has no date (DTPOSTED) that can be read")
                                : QStringLiteral("the transaction has no amount (TRNAMT) that can be read")});
      continue;
    }
    line.memo = LibofxText(tx.memo);
    line.payee = LibofxText(tx.name);
    if (line.payee.isEmpty() && scan != nullptr) line.payee = scan->payee_name;
    if (line.payee.isEmpty()) line.payee = line.memo;
    line.check = LibofxText(tx.check);
    line.id = scan != nullptr ? scan->fitid.toStdString() : LibofxText(tx.fitid).toStdString();
    line.account = LibofxText(tx.account).toStdString();
    out->lines.push_back(std::move(line));
  }
  return Status::OK();
}

}  // namespace kpr
