#include "statement/statement_preview.h"

#include <set>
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

// The latest record of each payee: an open-addressed table on the folded
// payee's hash, probed once per record of a table of a million.
class LatestByPayee {
 public:
  struct Latest {
    int date = 0;
    int account = 0;
  };
  bool empty() const { return count_ == 0; }
  void Add(const std::string& folded) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Slot& s = Probe(FoldedHash(folded), folded);
    if (!s.used) {
      s = {true, FoldedHash(folded), folded, {}};
      ++count_;
    }
  }
  Latest* Find(uint64_t hash, std::string_view folded) {
    if (count_ == 0) return nullptr;
    Slot& s = Probe(hash, folded);
    return s.used ? &s.latest : nullptr;
  }
  const Latest* Find(const std::string& folded) const {
    return const_cast<LatestByPayee*>(this)->Find(FoldedHash(folded), folded);
  }

 private:
  struct Slot {
    bool used = false;
    uint64_t hash = 0;
    std::string key;
    Latest latest;
  };
  Slot& Probe(uint64_t hash, std::string_view key) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used || (s.hash == hash && s.key == key)) return s;
    }
  }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    for (Slot& s : old) {
      if (s.used) Probe(s.hash, s.key) = std::move(s);
    }
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// One kind's side of the preview: its lines, looked for in its table.
struct KindLookup {
  std::vector<size_t> without_id;            // lines checked by amount, date and payee
  std::unordered_map<int64_t, std::vector<size_t>> by_cents;
  // Amounts of the lines in by_cents, one bit each by their low bits: most
  // records are passed over without a hash lookup.
  std::vector<bool> cents_seen = std::vector<bool>(kCentsBits);
  // Folded payees of the lines wanting "as last time", and the latest
  // record of each found so far.
  LatestByPayee latest;

  static constexpr size_t kCentsBits = size_t{1} << 20;
  void AddCents(int64_t cents, size_t index) {
    by_cents[cents].push_back(index);
    cents_seen[static_cast<uint64_t>(cents) & (kCentsBits - 1)] = true;
  }
  bool MayHave(int64_t cents) const { return cents_seen[static_cast<uint64_t>(cents) & (kCentsBits - 1)]; }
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
  const std::unordered_map<std::string, int> imported = [&] {
    std::unordered_map<std::string, int> m;
    for (auto& k : id_keys) m.emplace(std::move(k), 0);
    return m;
  }();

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
  std::vector<Folded> folded;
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
    p.payee = line.payee.isEmpty() ? line.memo : line.payee;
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
    const QString& own = line.payee.isEmpty() ? line.memo : line.payee;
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
        side.AddCents(magnitude.cents(), index);
      }
    } else {
      side.AddCents(magnitude.cents(), index);
    }
    if (p.why.isEmpty() && !f.payee.empty()) side.latest.Add(f.payee);
    folded.push_back(std::move(f));
    out->lines.push_back(std::move(p));
  }

  // One pass over each table: the records the lines may duplicate, and the
  // latest record of each payee still without an account.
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
      if (duplicates) {
        const int64_t cents = r.Amount(amount).cents();
        const auto it = side.MayHave(cents) ? side.by_cents.find(cents) : side.by_cents.end();
        if (it != side.by_cents.end()) {
          FoldStoredText(r.Raw(text), &key);
          have_key = true;
          const int ymd = r.DateNumber(date);
          const int64_t day = DayOf(ymd);
          int made_from_id = -1;  // not yet known
          for (size_t index : it->second) {
            Folded& f = folded[index];
            if (f.matched || std::abs(f.day - day) > 3) continue;
            if (f.has_id) {
              if (made_from_id < 0) {
                made_from_id = !id_made.empty() &&
                               id_made.count(RecordKey(income ? 'I' : 'E', ymd, it->first, key)) != 0;
              }
              if (made_from_id == 1) continue;
            }
            if (!SimilarPayees(key, f.payee) && !SimilarPayees(key, f.becomes)) continue;
            f.matched = true;
            out->lines[index].duplicate_of =
                QStringLiteral("%1 record %2 of %3, %4")
                    .arg(QString::fromStdString(table.file_name()))
                    .arg(r.recno())
                    .arg(DateText(ymd), Amount(r.Amount(amount)));
            break;  // a record stands for one line only
          }
        }
      }
      if (last_time) {
        const uint64_t hash = have_key ? FoldedHash(key) : FoldStoredTextHashed(r.Raw(text), &key);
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
