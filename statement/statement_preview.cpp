#include "statement/statement_preview.h"

#include <set>
#include <unordered_map>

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

// One kind's side of the preview: its lines, looked for in its table.
struct KindLookup {
  std::vector<size_t> without_id;            // lines checked by amount, date and payee
  std::unordered_map<int64_t, std::vector<size_t>> by_cents;
  std::unordered_map<std::string, size_t> by_payee;  // folded payee -> first line wanting "as last time"
  struct Latest {
    int date = 0;
    int account = 0;
  };
  std::unordered_map<std::string, Latest> latest;
};

struct Folded {
  std::string payee;     // the statement's payee
  std::string becomes;   // the text the record will hold
  int64_t day = 0;
  bool matched = false;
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
  std::vector<std::string> id_keys;
  KPR_RETURN_IF_ERROR(tables.LoadImportedIds(&id_keys));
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
    Folded f{FoldText((line.payee.isEmpty() ? line.memo : line.payee).left(30)),
             FoldText(p.payee.left(30)), DayOf(DateNumber(line.date)), false};
    KindLookup& side = p.income ? income_side : expense_side;
    const size_t index = out->lines.size();
    if (!line.id.empty()) {
      const std::string key = ImportedIdKey(line.account, line.id);
      if (imported.count(key) != 0) {
        p.duplicate_of = QStringLiteral("transaction id %1 was imported before")
                             .arg(QString::fromStdString(line.id));
      } else if (auto [at, fresh] = ids_in_file.emplace(key, line.line); !fresh) {
        p.duplicate_of = QStringLiteral("the same transaction id as line %1").arg(at->second);
      }
    } else {
      side.by_cents[magnitude.cents()].push_back(index);
    }
    if (p.why.isEmpty() && !f.payee.empty()) side.by_payee.emplace(f.payee, index);
    folded.push_back(std::move(f));
    out->lines.push_back(std::move(p));
  }

  // One pass over each table: the records the lines may duplicate, and the
  // latest record of each payee still without an account.
  auto scan = [&](RecordTable& table, KindLookup& side, bool income) -> Status {
    if (side.by_cents.empty() && side.by_payee.empty()) return Status::OK();
    const auto& fi = store.inc_f();
    const auto& fe = store.exp_f();
    const int amount = income ? fi.IncAmt : fe.Amount, date = income ? fi.IncDate : fe.ExpDate,
              text = income ? fi.IncDesc : fe.PayTo, account = income ? fi.IncAcc : fe.AccNo;
    std::string key;
    return table.ScanLive([&](const ScannedRecord& r) {
      bool have_key = false;
      if (!side.by_cents.empty()) {
        const auto it = side.by_cents.find(r.Amount(amount).cents());
        if (it != side.by_cents.end()) {
          FoldStoredText(r.Raw(text), &key);
          have_key = true;
          const int ymd = r.DateNumber(date);
          const int64_t day = DayOf(ymd);
          for (size_t index : it->second) {
            Folded& f = folded[index];
            if (f.matched || std::abs(f.day - day) > 3) continue;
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
      if (!side.by_payee.empty()) {
        if (!have_key) FoldStoredText(r.Raw(text), &key);
        if (side.by_payee.count(key) != 0) {
          KindLookup::Latest& l = side.latest[key];
          const int ymd = r.DateNumber(date);
          if (ymd >= l.date) l = {ymd, static_cast<int>(r.Long(account))};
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
    const auto it = side.latest.find(folded[i].payee);
    if (it == side.latest.end()) continue;
    const std::set<int>& chart = p.income ? income_accounts : expense_accounts;
    if (chart.count(it->second.account) == 0) continue;
    p.account = it->second.account;
    p.why = QStringLiteral("as last time");
  }
  for (PreviewLine& p : out->lines) p.ticked = p.status() != LineStatus::kDuplicate;
  return Status::OK();
}

}  // namespace kpr
