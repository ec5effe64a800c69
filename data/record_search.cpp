#include "data/record_search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

#include "data/data_store.h"
#include "data/entry_scan.h"
#include "text/amount_text.h"
#include "text/date_text.h"
#include "text/text_fold.h"

namespace kpr {
namespace {

// A tag is read only when its range holds at most this share of the
// table's records (or a few records whatever the table's size): past it,
// reading the keys and then the records they name costs more than one pass
// over the whole table, whose pieces are read in order and cheaply.
constexpr uint32_t kTagShare = 16;
constexpr uint32_t kFewRecords = 64;

// What the search's own store says it cannot go on from: the books could
// not be opened (its fatal path, turned into a Status by Run).
struct BooksFailure {
  std::string message;
};

// The search's store asks nothing and shows nothing.
class QuietUi final : public UiServices {
 public:
  bool Message(Kind, Buttons, const QString&) override { return false; }
  void ShowProgress(bool, const QString&) override {}
  void SetProgress(int) override {}
  QString ChooseOpenFile(const QString&, const QString&) override { return QString(); }
  QString ChooseSaveFile(const QString&, const QString&) override { return QString(); }
  QString ChooseDirectory(const QString&, const QString&) override { return QString(); }
  int RunModal(QDialog*) override { return 0; }
  bool ChooseFont(QFont*, const QString&) override { return false; }
  void SetUpPage(QPrinter*) override {}
};

// The criteria as one record's stored bytes are tried against them, the
// cheapest tests first.
class EntryFilter {
 public:
  EntryFilter(const FindCriteria& c, const EntryFields& f)
      : c_(c), f_(f), words_(FoldWords(c.text)) {
    dates_ = c.from.isValid() || c.through.isValid();
    from_ = c.from.isValid() ? DateNumber(c.from) : 1;
    through_ = c.through.isValid() ? DateNumber(c.through) : 99999999;
    // As stored dates are written, where the years allow (1 to 9999).
    raw_dates_ = from_ >= 0 && through_ <= 99999999;
    std::snprintf(from_text_, sizeof from_text_, "%08d", raw_dates_ ? from_ : 0);
    std::snprintf(through_text_, sizeof through_text_, "%08d", raw_dates_ ? through_ : 0);
  }

  bool Finds(const ScannedRecord& r) {
    if (!c_.archived && r.True(f_.archive)) return false;
    if (dates_) {
      // Stored dates (yyyymmdd) are in order as text: most are turned away
      // before they are read as dates.
      const std::string_view raw = r.Raw(f_.date);
      if (raw_dates_ && raw.size() == 8 &&
          (raw < std::string_view(from_text_, 8) || raw > std::string_view(through_text_, 8))) {
        return false;
      }
      const int d = r.DateNumber(f_.date);
      if (d == 0 || d < from_ || d > through_) return false;  // 0: no date
    }
    if (c_.account && static_cast<int>(r.Long(f_.account)) != *c_.account) return false;
    if (c_.folder && static_cast<int>(r.Long(f_.folder)) != *c_.folder) return false;
    if (c_.check && (f_.check < 0 || static_cast<int32_t>(r.Long(f_.check)) != *c_.check)) return false;
    if (c_.min_amount || c_.max_amount) {
      const Money a = r.Amount(f_.amount);
      if ((c_.min_amount && a < *c_.min_amount) || (c_.max_amount && a > *c_.max_amount)) return false;
    }
    if (words_.empty()) return true;
    return words_.FoundIn(r.Raw(f_.text)) || (f_.memo >= 0 && words_.FoundIn(r.Raw(f_.memo)));
  }

 private:
  const FindCriteria& c_;
  const EntryFields f_;
  const FoldedWordsFinder words_;
  bool dates_;
  int from_, through_;
  bool raw_dates_;
  char from_text_[16], through_text_[16];
};

std::string TagDate(const QDate& d) {
  if (!d.isValid()) return std::string();
  char ymd[16];
  std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", d.year(), d.month(), d.day());
  return ymd;
}

// The keys of a tag that name every record the criteria can find (and
// others, which the filter turns away), where the criteria give one: the
// account tag (STR(account,4) + DTOS(date)) for an account, the date tag
// (DTOS(date), for EXP5 + STR(account,4)) for dates.
struct KeyRange {
  Order order;
  RecordSearch::Route route;
  std::string low, high;
};

std::optional<KeyRange> TagRange(const FindCriteria& c) {
  const auto in_keys = [](const QDate& d) { return !d.isValid() || (d.year() >= 1 && d.year() <= 9999); };
  if (!in_keys(c.from) || !in_keys(c.through)) return std::nullopt;
  const std::string from = TagDate(c.from), through = TagDate(c.through);
  if (c.account && *c.account >= 0 && *c.account <= 9999) {
    const std::string account = PadNumber(*c.account, 4).toStdString();
    return KeyRange{Order::kByAccount, RecordSearch::Route::kAccountTag, account + from, account + through};
  }
  if (!from.empty() || !through.empty()) {
    return KeyRange{Order::kByDate, RecordSearch::Route::kDateTag, from, through};
  }
  return std::nullopt;
}

// Record numbers (each once, none past count) put in ascending order
// through a bit per record: a tag's range gives tens of thousands, and
// this costs a tenth of sorting them.
void Ascending(std::vector<uint32_t>* recnos, uint32_t count) {
  std::vector<uint64_t> bits(count / 64 + 1, 0);
  for (const uint32_t n : *recnos) bits[n / 64] |= uint64_t{1} << (n % 64);
  recnos->clear();
  for (size_t w = 0; w < bits.size(); ++w) {
    for (uint64_t b = bits[w]; b != 0; b &= b - 1) {
      recnos->push_back(static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(b))));
    }
  }
}

}  // namespace

RecordSearch::RecordSearch(const DataStore& store) : RecordSearch(store.directory(), store.fs()) {}

RecordSearch::RecordSearch(std::string directory, FileSystem* fs) : directory_(std::move(directory)), fs_(fs) {}

Status RecordSearch::Run(const FindCriteria& criteria, const FindStep& step, FoundRecords* found) {
  found->Clear();
  routes_[0] = routes_[1] = Route::kNotSearched;
  read_[0] = read_[1] = 0;
  KPR_RETURN_IF_ERROR(CheckCriteria(criteria));
  const bool incomes = criteria.Searches(EntryKind::kIncome);
  const bool expenses = criteria.Searches(EntryKind::kExpense);
  std::atomic<bool> stopped{false};  // the step said stop, or a table failed
  // Each table's records (-1 until it is open; 0 when it is not searched)
  // and position; the whole search's position weighs them by records.
  std::atomic<long> records[2] = {incomes ? -1 : 0, expenses ? -1 : 0};
  std::atomic<int> positions[2] = {0, 0};
  int shown = -1;
  const auto report = [&] {
    const long in = records[0].load(), ex = records[1].load();
    if (in < 0 || ex < 0) return;
    const long weighed = in * positions[0].load() + ex * positions[1].load();
    const int whole = in + ex > 0 ? static_cast<int>(weighed / (in + ex)) : 0;
    if (whole <= shown || stopped) return;  // a step that said stop is not asked again
    shown = whole;
    if (step && !step(whole)) stopped = true;
  };
  // On this thread the step is asked as the table is read; the other
  // table's position is only noted.
  const auto here = [&](int k) {
    return [&, k](int position) {
      positions[k] = position;
      report();
    };
  };
  const auto elsewhere = [&](int k) { return [&, k](int position) { positions[k] = position; }; };

  // With both tables to search, the expenses are read on a second thread
  // into rows of their own: two tables read at once take about as long as
  // the larger alone.
  bool cut[2] = {false, false};
  Status s, expense_status;
  FoundRecords expense_rows;
  std::future<void> expense_search;
  if (incomes && expenses) {
    expense_search = std::async(std::launch::async, [&] {
      expense_status = SearchTable(EntryKind::kExpense, criteria, stopped, elsewhere(1), &records[1],
                                   &expense_rows, &cut[1]);
      if (!expense_status.ok()) stopped = true;
    });
  }
  if (incomes) {
    s = SearchTable(EntryKind::kIncome, criteria, stopped, here(0), &records[0], found, &cut[0]);
    if (!s.ok()) stopped = true;
  } else if (expenses) {
    s = SearchTable(EntryKind::kExpense, criteria, stopped, here(1), &records[1], found, &cut[1]);
  }
  if (expense_search.valid()) {
    while (expense_search.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) report();
    expense_search.get();
    report();
    if (s.ok()) s = expense_status;
    if (s.ok()) found->Append(expense_rows);
  }
  if (!s.ok()) {
    found->Clear();
    return s;
  }
  found->set_complete(!cut[0] && !cut[1]);
  return s;
}

Status RecordSearch::SearchTable(EntryKind kind, const FindCriteria& criteria, const std::atomic<bool>& stopped,
                                 const std::function<void(int)>& progress, std::atomic<long>* records,
                                 FoundRecords* found, bool* cut) {
  QuietUi ui;
  DataStore store(directory_, &ui, fs_);
  store.set_read_only(true);
  store.SetExitHandler([](const std::string& message) { throw BooksFailure{message}; });
  Status s;
  try {
    if (kind == EntryKind::kIncome) {
      store.OpenIncomes();
      *records = static_cast<long>(store.incomes().RecCount());
    } else {
      store.OpenExpenses();
      *records = static_cast<long>(store.expenses().RecCount());
    }
    s = Search(store, kind, criteria, stopped, progress, found, cut);
    const Status closed = store.CloseEvery();
    if (s.ok()) s = closed;
  } catch (const BooksFailure& failure) {
    s = Status::IOError(failure.message);
  }
  return s;
}

Status RecordSearch::Search(DataStore& store, EntryKind kind, const FindCriteria& criteria,
                            const std::atomic<bool>& stopped, const std::function<void(int)>& progress,
                            FoundRecords* found, bool* cut) {
  const bool income = kind == EntryKind::kIncome;
  RecordTable table = income ? store.incomes() : store.expenses();
  Route& route = routes_[income ? 0 : 1];
  route = Route::kRecordOrder;
  size_t& read = read_[income ? 0 : 1];
  read = table.RecCount();
  std::vector<uint32_t> listed;
  bool use_listed = false;
  const std::optional<KeyRange> range = use_tags_ ? TagRange(criteria) : std::nullopt;
  if (range) {
    table.UseOrder(range->order);
    bool more = false;
    const size_t limit = std::max(table.RecCount() / kTagShare, kFewRecords);
    KPR_RETURN_IF_ERROR(table.KeyRangeRecNos(range->low, range->high, limit, &listed, &more));
    table.UseOrder(Order::kRecordNumber);
    if (!more) {
      Ascending(&listed, table.RecCount());
      use_listed = true;
      route = range->route;
      read = listed.size();
    }
  }
  const EntryFields f = EntryFieldsOf(store, income);
  EntryFilter filter(criteria, f);
  return ScanEntryRecords(
      store, income, use_listed ? &listed : nullptr,
      [&](const ScannedRecord& r) {
        if (stopped) {
          *cut = true;
          return false;
        }
        if (filter.Finds(r)) {
          const int32_t check = f.check >= 0 ? static_cast<int32_t>(r.Long(f.check)) : 0;
          found->Add(kind, ReadEntryRow(r, f), check, r.True(f.archive), r.Raw(f.text),
                     f.memo >= 0 ? r.Raw(f.memo) : std::string_view());
        }
        return true;
      },
      progress);
}

}  // namespace kpr
