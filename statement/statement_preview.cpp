#include "statement/statement_preview.h"

#include <algorithm>
#include <climits>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "data/scanned_record.h"
#include "data/statement_tables.h"
#include "statement/import_rules.h"
#include "statement/payee_fold.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// Days from 0000-03-01 of a yyyymmdd number (the civil-from-days inverse):
// only the difference of two matters.
int64_t DayOf(int ymd) {
  int64_t y = ymd / 10000, m = ymd / 100 % 100;
  const int64_t d = ymd % 100;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

QString Amount(Money m) { return m.ToText("%9.2f").trimmed(); }

QString DateText(int ymd) {
  return QStringLiteral("%1/%2/%3")
      .arg(ymd / 100 % 100, 2, 10, QChar('0'))
      .arg(ymd % 100, 2, 10, QChar('0'))
      .arg(ymd / 10000);
}

// A bit for each hash of a set, sixteen bits to a member: a hash whose
// bit is clear is not in the set (one in sixteen of the others gets
// through). Small enough to stay in the cache while a million records
// are asked about.
class HashFilter {
 public:
  void Size(size_t members) {
    size_t bits = 1024;
    while (bits < 16 * members) bits *= 2;
    words_.assign(bits / 64, 0);
    mask_ = bits - 1;
  }
  void Set(uint64_t hash) {
    const uint64_t bit = (hash >> 20) & mask_;
    words_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  bool MayHold(uint64_t hash) const {
    const uint64_t bit = (hash >> 20) & mask_;
    return (words_[bit / 64] >> (bit % 64)) & 1;
  }

 private:
  std::vector<uint64_t> words_{~uint64_t{0}};  // before Size: every hash may be there
  uint64_t mask_ = 0;
};

// The latest record of each payee: an open-addressed table on the folded
// payee's hash, probed once per record of a table of a million.
class LatestByPayee {
 public:
  struct Latest {
    int date = 0;
    int account = 0;
  };
  bool empty() const { return keys_.empty(); }
  void Add(const std::string& folded) {
    if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
    const uint64_t hash = PayeeHash(folded);
    Slot& s = Probe(hash, folded);
    if (s.key == 0) {
      keys_.push_back(folded);
      s = {hash, static_cast<uint32_t>(keys_.size()), {}};
    }
  }
  // After the last Add: a bit per hash, sixteen times as many bits as
  // payees, so most payees of the books are turned away by one bit in
  // the cache instead of a probe that misses it.
  void Seal() {
    filter_.Size(keys_.size());
    for (const Slot& s : slots_) {
      if (s.key != 0) filter_.Set(s.hash);
    }
  }
  Latest* Find(uint64_t hash, std::string_view folded) {
    if (keys_.empty() || !filter_.MayHold(hash)) return nullptr;
    Slot& s = Probe(hash, folded);
    return s.key != 0 ? &s.latest : nullptr;
  }
  const Latest* Find(const std::string& folded) const {
    return const_cast<LatestByPayee*>(this)->Find(PayeeHash(folded), folded);
  }

 private:
  // Small, so that the table stays in the cache: the key itself lies
  // apart and is compared only when the hash agrees.
  struct Slot {
    uint64_t hash = 0;
    uint32_t key = 0;  // 1 + its place in keys_; 0: empty
    Latest latest;
  };
  Slot& Probe(uint64_t hash, std::string_view key) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.key == 0 || (s.hash == hash && keys_[s.key - 1] == key)) return s;
    }
  }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.key != 0) Probe(s.hash, keys_[s.key - 1]) = s;
    }
  }
  std::vector<Slot> slots_;
  std::vector<std::string> keys_;
  HashFilter filter_;
};

// The lines to look for by amount: kept sorted by amount, each amount's
// run found through an open-addressed table, each line with its day, so a
// record of another amount costs one probe and one of the same amount on
// another day touches nothing else.
class AmountIndex {
 public:
  struct Candidate {
    int64_t cents;
    int64_t day;
    size_t index;  // the line
  };
  bool empty() const { return candidates_.empty(); }
  void Add(int64_t cents, int64_t day, size_t index) {
    candidates_.push_back({cents, day, index});
    first_day_ = std::min(first_day_, day);
    last_day_ = std::max(last_day_, day);
  }
  // Whether a record of that day may be a line's: within three days of
  // one. Most records of the books lie outside a statement's weeks, and
  // this is asked before the amount's probe, which misses the cache.
  bool NearADay(int64_t day) const {
    return day >= first_day_ - 3 && day <= last_day_ + 3 && near_[static_cast<size_t>(day - first_day_ + 3)];
  }
  // After the last Add.
  void Seal() {
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
      return a.cents != b.cents ? a.cents < b.cents : a.index < b.index;
    });
    if (!candidates_.empty()) {
      near_.assign(static_cast<size_t>(last_day_ - first_day_ + 7), false);
      for (const Candidate& c : candidates_) {
        for (int64_t d = c.day - 3; d <= c.day + 3; ++d) near_[static_cast<size_t>(d - first_day_ + 3)] = true;
      }
    }
    size_t size = 64;
    while (size < 2 * candidates_.size()) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    filter_.Size(candidates_.size());
    for (const Candidate& c : candidates_) filter_.Set(Mixed(c.cents));
    for (size_t i = 0; i < candidates_.size();) {
      size_t j = i;
      while (j < candidates_.size() && candidates_[j].cents == candidates_[i].cents) ++j;
      size_t at = Hash(candidates_[i].cents) & mask_;
      while (slots_[at].end != 0) at = (at + 1) & mask_;
      slots_[at] = {candidates_[i].cents, static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
      i = j;
    }
  }
  // The lines of that amount, in line order; empty when none.
  std::span<const Candidate> Find(int64_t cents) const {
    if (!filter_.MayHold(Mixed(cents))) return {};
    for (size_t at = Hash(cents) & mask_;; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.end == 0) return {};
      if (s.cents == cents) return {candidates_.data() + s.begin, candidates_.data() + s.end};
    }
  }

 private:
  struct Slot {
    int64_t cents = 0;
    uint32_t begin = 0, end = 0;  // end 0: empty
  };
  static uint64_t Mixed(int64_t cents) { return static_cast<uint64_t>(cents) * 0x9E3779B97F4A7C15ULL; }
  static size_t Hash(int64_t cents) { return static_cast<size_t>(Mixed(cents) >> 20); }
  std::vector<Candidate, LargePageAllocator<Candidate>> candidates_;
  std::vector<Slot, LargePageAllocator<Slot>> slots_;
  size_t mask_ = 0;
  int64_t first_day_ = INT64_MAX, last_day_ = INT64_MIN;
  std::vector<bool> near_;  // from first_day_ - 3
  HashFilter filter_;
};

// One kind's side of the preview: its lines, looked for in its table.
struct KindLookup {
  AmountIndex by_cents;  // lines checked by amount, date and payee
  // Folded payees of the lines wanting "as last time", and the latest
  // record of each found so far.
  LatestByPayee latest;
};

struct Folded {
  std::string payee;     // the statement's payee
  std::string becomes;   // the text the record will hold
  int64_t day = 0;
  bool matched = false;
  bool has_id = false;   // matched only to records not made from an id
};

Status LoadAccounts(DataStore& store, bool income, std::set<int>* out) {
  RecordTable t = income ? store.income_accounts() : store.expense_accounts();
  const int f = income ? store.acci_f().AccNo : store.acc_f().AccNo;
  return t.ScanLive([&](const ScannedRecord& r) { out->insert(static_cast<int>(r.Long(f))); });
}

}  // namespace

QString LineStatusText(LineStatus status) {
  switch (status) {
    case LineStatus::kNew: return QStringLiteral("new");
    case LineStatus::kDuplicate: return QStringLiteral("duplicate");
    case LineStatus::kNeedsAccount: return QStringLiteral("needs account");
  }
  return QString();
}

Status PreviewStatement(DataStore& store, const Statement& statement, int folder,
                        StatementPreview* out) {
  *out = StatementPreview();
  out->file = statement.file;
  out->problems = statement.problems;
  StatementTables tables(store);
  std::vector<ImportRuleRecord> rule_records;
  KPR_RETURN_IF_ERROR(tables.LoadRules(&rule_records));
  ImportRules rules;
  KPR_RETURN_IF_ERROR(ImportRules::Compile(rule_records, &rules));
  std::vector<std::string> id_keys, record_keys;
  KPR_RETURN_IF_ERROR(tables.LoadImportedIds(&id_keys, &record_keys));
  // Records an import with transaction ids made: a line with an id is not
  // matched to them by amount and payee (a new transaction like one last
  // week is not that one), only to records typed by hand.
  const std::unordered_set<std::string> id_made(record_keys.begin(), record_keys.end());
  const std::unordered_set<std::string> imported(id_keys.begin(), id_keys.end());

  store.OpenIncomes();
  store.OpenExpenses();
  store.OpenIncomeAccounts();
  store.OpenExpenseAccounts();
  store.OpenFolders();
  std::set<int> income_accounts, expense_accounts, folders;
  Status s = LoadAccounts(store, true, &income_accounts);
  if (s.ok()) s = LoadAccounts(store, false, &expense_accounts);
  if (s.ok()) {
    s = store.folders().ScanLive([&](const ScannedRecord& r) {
      folders.insert(static_cast<int>(r.Long(store.fol_f().FolNo)));
    });
  }
  RecordTable incomes = store.incomes(), expenses = store.expenses();
  const int inc_amt = store.inc_f().IncAmt, exp_amt = store.exp_f().Amount;

  // Each line as the rules make it.
  std::unordered_map<std::string, int> ids_in_file;  // key -> line
  std::vector<Folded, LargePageAllocator<Folded>> folded;
  folded.reserve(statement.lines.size());
  out->lines.reserve(statement.lines.size());
  KindLookup income_side, expense_side;
  for (const StatementLine& line : statement.lines) {
    if (!s.ok()) break;
    auto problem = [&](const QString& why) { out->problems.push_back({line.line, 0, why}); };
    if (!line.date.isValid() || FullDateToYmd(line.date).empty()) {
      problem(QStringLiteral("the date cannot be stored"));
      continue;
    }
    if (line.amount.IsZero()) {
      problem(QStringLiteral("the amount is 0.00, which makes no record"));
      continue;
    }
    PreviewLine p;
    p.source = line;
    p.income = !line.amount.IsNegative();
    const Money magnitude = p.income ? line.amount : -line.amount;
    if (!(p.income ? incomes.AmountFits(inc_amt, magnitude) : expenses.AmountFits(exp_amt, magnitude))) {
      problem("the amount " + Amount(line.amount) + " does not fit the " +
              (p.income ? QStringLiteral("income") : QStringLiteral("expense")) + " table");
      continue;
    }
    p.folder = folder;
    const QString& own = line.payee.isEmpty() ? line.memo : line.payee;
    p.payee = own;
    const std::set<int>& chart = p.income ? income_accounts : expense_accounts;
    if (const ImportRuleRecord* rule = rules.Match({p.income, magnitude, line.payee, line.memo})) {
      if (chart.count(rule->AccNo) != 0) {
        p.account = rule->AccNo;
        p.why = "rule " + RuleLabel(*rule);
      } else {
        p.why = "rule " + RuleLabel(*rule) + ": account " + QString::number(rule->AccNo) +
                " is not in the chart";
      }
      if (rule->FolNo != 0 && folders.count(rule->FolNo) != 0) p.folder = rule->FolNo;
      if (!rule->PayText.isEmpty()) p.payee = rule->PayText;
    }
    // As the record would hold them: cut to the field's 30 characters.
    Folded f{FoldText(own.left(30)), std::string(), DayOf(DateNumber(line.date)), false};
    f.becomes = p.payee == own ? f.payee : FoldText(p.payee.left(30));
    KindLookup& side = p.income ? income_side : expense_side;
    const size_t index = out->lines.size();
    if (!line.id.empty()) {
      const std::string key = ImportedIdKey(line.account, line.id);
      if (imported.count(key) != 0) {
        p.duplicate_of = QStringLiteral("transaction id %1 was imported before")
                             .arg(QString::fromStdString(line.id));
      } else if (auto [at, fresh] = ids_in_file.emplace(key, line.line); !fresh) {
        p.duplicate_of = QStringLiteral("the same transaction id as line %1").arg(at->second);
      } else {
        f.has_id = true;
        side.by_cents.Add(magnitude.cents(), f.day, index);
      }
    } else {
      side.by_cents.Add(magnitude.cents(), f.day, index);
    }
    if (p.why.isEmpty() && !f.payee.empty()) side.latest.Add(f.payee);
    folded.push_back(std::move(f));
    out->lines.push_back(std::move(p));
  }

  // One pass over each table: the records the lines may duplicate, and the
  // latest record of each payee still without an account.
  income_side.by_cents.Seal();
  expense_side.by_cents.Seal();
  income_side.latest.Seal();
  expense_side.latest.Seal();
  auto scan = [&](RecordTable& table, KindLookup& side, bool income) -> Status {
    if (side.by_cents.empty() && side.latest.empty()) return Status::OK();
    const auto& fi = store.inc_f();
    const auto& fe = store.exp_f();
    const int amount = income ? fi.IncAmt : fe.Amount, date = income ? fi.IncDate : fe.ExpDate,
              text = income ? fi.IncDesc : fe.PayTo, account = income ? fi.IncAcc : fe.AccNo;
    const bool duplicates = !side.by_cents.empty(), last_time = !side.latest.empty();
    std::string key;
    return table.ScanLive([&](const ScannedRecord& r) {
      bool have_key = false;
      const int ymd = duplicates ? r.DateNumber(date) : 0;
      const int64_t day = DayOf(ymd);
      if (duplicates && side.by_cents.NearADay(day)) {
        const int64_t cents = r.Amount(amount).cents();
        const std::span<const AmountIndex::Candidate> same = side.by_cents.Find(cents);
        if (!same.empty()) {
          int made_from_id = -1;  // not yet known
          for (const AmountIndex::Candidate& c : same) {
            if (std::abs(c.day - day) > 3) continue;
            Folded& f = folded[c.index];
            if (f.matched) continue;
            if (!have_key) {
              FoldStoredText(r.Raw(text), &key);
              have_key = true;
            }
            if (f.has_id) {
              if (made_from_id < 0) {
                made_from_id = !id_made.empty() &&
                               id_made.count(RecordKey(income ? 'I' : 'E', ymd, cents, key)) != 0;
              }
              if (made_from_id == 1) continue;
            }
            if (!SimilarPayees(key, f.payee) && !SimilarPayees(key, f.becomes)) continue;
            f.matched = true;
            out->lines[c.index].duplicate_of =
                QStringLiteral("%1 record %2 of %3, %4")
                    .arg(QString::fromStdString(table.file_name()))
                    .arg(r.recno())
                    .arg(DateText(ymd), Amount(r.Amount(amount)));
            break;  // a record stands for one line only
          }
        }
      }
      if (last_time) {
        const uint64_t hash = have_key ? PayeeHash(key) : FoldStoredTextHashed(r.Raw(text), &key);
        if (LatestByPayee::Latest* l = side.latest.Find(hash, key)) {
          const int ymd = r.DateNumber(date);
          if (ymd >= l->date) *l = {ymd, static_cast<int>(r.Long(account))};
        }
      }
    });
  };
  if (s.ok()) s = scan(incomes, income_side, true);
  if (s.ok()) s = scan(expenses, expense_side, false);
  const Status closed = store.CloseEvery();
  if (s.ok()) s = closed;
  if (!s.ok()) {
    out->lines.clear();
    return s;
  }
  for (size_t i = 0; i < out->lines.size(); ++i) {
    PreviewLine& p = out->lines[i];
    if (!p.why.isEmpty() || folded[i].payee.empty()) continue;
    const KindLookup& side = p.income ? income_side : expense_side;
    const LatestByPayee::Latest* latest = side.latest.Find(folded[i].payee);
    if (latest == nullptr || latest->date == 0) continue;
    const std::set<int>& chart = p.income ? income_accounts : expense_accounts;
    if (chart.count(latest->account) == 0) continue;
    p.account = latest->account;
    p.why = QStringLiteral("as last time");
  }
  for (PreviewLine& p : out->lines) p.ticked = p.status() != LineStatus::kDuplicate;
  return Status::OK();
}

}  // namespace kpr
