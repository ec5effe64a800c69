/*
 * Searches the income and expense records as the user types and lists what it finds in a sortable
 * table. Each edit restarts a single-shot pause timer. When the timer fires, SearchNow turns the
 * fields into FindCriteria and runs a RecordSearch on its own QThread, tagged with a number taken
 * from the shared latest_ counter. A search keeps going only while its number is still the latest,
 * and its results are shown only then, so a newer search supersedes older ones. Opening a record
 * stops the searches, remembers the record in keep_, calls the caller's callback and searches
 * again, so Show can select that record once more.
 */
#include "find/find_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "data/data_store.h"
#include "data/record_search.h"
#include "data/ui_services.h"
#include "find/found_records_model.h"
#include "find/found_text.h"
#include "forms/buddy_label.h"
#include "forms/date_field.h"
#include "forms/help_button.h"
#include "forms/numbered_choice_box.h"
#include "text/conversion_error.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// Maps a caption in the Sort box to a model column and order; kSorts' order is also the box's item
// order, so the box index picks the entry.
struct SortChoice {
  const char* caption;
  int column;
  Qt::SortOrder order;
};
constexpr SortChoice kSorts[] = {
    {"Date, oldest first", FoundRecordsModel::kDate, Qt::AscendingOrder},
    {"Date, newest first", FoundRecordsModel::kDate, Qt::DescendingOrder},
    {"Amount, smallest first", FoundRecordsModel::kAmount, Qt::AscendingOrder},
    {"Amount, largest first", FoundRecordsModel::kAmount, Qt::DescendingOrder},
    {"Kind", FoundRecordsModel::kKind, Qt::AscendingOrder},
    {"Account", FoundRecordsModel::kAccount, Qt::AscendingOrder},
    {"Folder", FoundRecordsModel::kFolder, Qt::AscendingOrder},
    {"Check", FoundRecordsModel::kCheck, Qt::AscendingOrder},
    {"Payee / Description", FoundRecordsModel::kText, Qt::AscendingOrder},
};

// A field with no digit counts as blank, whatever other characters it shows.
bool HasDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A date field's date as the records store it (inside the century window);
// nullopt when the field is blank, and *bad when it holds no date.
std::optional<QDate> FieldDate(const DateField* field, bool* bad) {
  if (!HasDigit(field->text())) return std::nullopt;
  const std::optional<QDate> d = field->Value();
  if (d) {
    try {
      return CenturyWindow(QDateTime(*d, QTime(0, 0))).date();
    } catch (const ConversionError&) {
    }
  }
  *bad = true;
  return std::nullopt;
}

// An empty field means no bound and is not an error; any exception from Money::FromText marks the
// field bad and leaves it out.
std::optional<Money> FieldAmount(const QLineEdit* field, bool* bad) {
  const QString text = field->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  try {
    return Money::FromText(text);
  } catch (const std::exception&) {
    *bad = true;
    return std::nullopt;
  }
}

}  // namespace

FindWindow::FindWindow(const DataStore& store, UiServices& ui, FindCharts charts,
                       OpenRecord open_record, QWidget* parent)
    : QDialog(parent),
      directory_(store.directory()),
      fs_(store.fs()),
      ui_(ui),
      charts_(std::move(charts)),
      open_record_(std::move(open_record)) {
  setObjectName("TFindF");
  setWindowTitle("Find Income & Expenses");
  text_ = new QLineEdit(this);
  text_->setObjectName("TextEdit");
  text_->setPlaceholderText("description, payee or memo");
  min_amount_ = new QLineEdit(this);
  min_amount_->setObjectName("MinAmountEdit");
  max_amount_ = new QLineEdit(this);
  max_amount_->setObjectName("MaxAmountEdit");
  max_amount_->setToolTip("Leave empty to find the amount on the left exactly");
  from_ = new DateField("FromDate", this);
  through_ = new DateField("ThroughDate", this);
  kind_ = new QComboBox(this);
  kind_->setObjectName("KindCBox");
  kind_->addItems({"Income and expenses", "Income", "Expenses"});
  account_ = new QComboBox(this);
  account_->setObjectName("AccountCBox");
  folder_ = new QComboBox(this);
  folder_->setObjectName("FolderCBox");
  folder_->addItem("Any folder", -1);
  // "Any folder" carries -1, but Criteria reads a folder's data only when an index above 0 is
  // chosen.
  for (const FolderRecord& f : charts_.folders) folder_->addItem(NumberedItemText(f.FolNo, f.FolName), f.FolNo);
  check_ = new QLineEdit(this);
  check_->setObjectName("CheckEdit");
  archived_ = new QCheckBox("Include a&rchived", this);
  archived_->setObjectName("ArchivedCheck");
  sort_ = new QComboBox(this);
  sort_->setObjectName("SortCBox");
  for (const SortChoice& s : kSorts) sort_->addItem(s.caption);
  FillAccounts();

  model_ = new FoundRecordsModel(this);
  view_ = new QTableView(this);
  view_->setObjectName("ResultsGrid");
  view_->setAccessibleName("Records found");
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTabKeyNavigation(false);
  view_->setSortingEnabled(true);
  // This matches kSorts[0], the Sort box's first and initially selected item.
  view_->sortByColumn(FoundRecordsModel::kDate, Qt::AscendingOrder);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->horizontalHeader()->setStretchLastSection(true);
  // Lets eventFilter turn Enter in the table into opening a record.
  view_->installEventFilter(this);
  summary_ = new QLabel(this);
  summary_->setObjectName("SummaryLabel");
  summary_->setWordWrap(true);  // long totals take a second line, not a wider window

  auto* grid = new QGridLayout;
  grid->addWidget(BuddyLabel("Find &text:", text_, this), 0, 0);
  grid->addWidget(text_, 0, 1, 1, 5);
  grid->addWidget(BuddyLabel("&Amount:", min_amount_, this), 1, 0);
  grid->addWidget(min_amount_, 1, 1);
  grid->addWidget(BuddyLabel("to:", max_amount_, this), 1, 2);
  grid->addWidget(max_amount_, 1, 3);
  grid->addWidget(BuddyLabel("&Kind:", kind_, this), 1, 4);
  grid->addWidget(kind_, 1, 5);
  grid->addWidget(BuddyLabel("&Dates from:", from_, this), 2, 0);
  grid->addWidget(from_, 2, 1);
  grid->addWidget(BuddyLabel("through:", through_, this), 2, 2);
  grid->addWidget(through_, 2, 3);
  grid->addWidget(BuddyLabel("Acco&unt:", account_, this), 2, 4);
  grid->addWidget(account_, 2, 5);
  grid->addWidget(BuddyLabel("Check &no.:", check_, this), 3, 0);
  grid->addWidget(check_, 3, 1);
  grid->addWidget(archived_, 3, 2, 1, 2);
  grid->addWidget(BuddyLabel("&Folder:", folder_, this), 3, 4);
  grid->addWidget(folder_, 3, 5);
  grid->addWidget(BuddyLabel("Sort &by:", sort_, this), 4, 0);
  grid->addWidget(sort_, 4, 1, 1, 3);
  grid->setColumnStretch(5, 1);

  open_ = new QPushButton("&Open", this);
  open_->setObjectName("BtnOpen");
  export_ = new QPushButton("E&xport...", this);
  export_->setObjectName("BtnExport");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("BtnClose");
  QPushButton* help = MakeHelpButton(this, [this] { emit HelpRequested(kFindHelpTopic); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(summary_, 1);
  for (QPushButton* b : {open_, export_, close, help}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);
  resize(900, 560);

  QWidget* order[] = {text_, min_amount_, max_amount_, kind_, from_, through_, account_, check_,
                      archived_, folder_, sort_, view_, open_, export_, close, help};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Each change restarts this timer, so one search runs after typing pauses for kTypingPauseMs,
  // not one per key.
  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(kTypingPauseMs);
  connect(pause_, &QTimer::timeout, this, &FindWindow::SearchNow);
  // The date fields are line edits, so they join the text fields here.
  for (QLineEdit* e : {text_, min_amount_, max_amount_, static_cast<QLineEdit*>(from_),
                       static_cast<QLineEdit*>(through_), check_}) {
    connect(e, &QLineEdit::textChanged, this, &FindWindow::CriteriaChanged);
    // Enter in a field goes to the rows, where Enter opens one.
    connect(e, &QLineEdit::returnPressed, this, [this] {
      // With no rows, Enter stays in the field; otherwise the first row becomes current if none
      // is, and the table takes the focus.
      if (model_->rowCount() == 0) return;
      if (!view_->currentIndex().isValid()) view_->setCurrentIndex(model_->index(0, 0));
      view_->setFocus();
    });
  }
  // The account list depends on the kind, so it is refilled before the search is scheduled.
  // FillAccounts blocks the account box's signals, so the refill itself schedules nothing.
  connect(kind_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
    FillAccounts();
    CriteriaChanged();
  });
  for (QComboBox* box : {account_, folder_}) {
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FindWindow::CriteriaChanged);
  }
  connect(archived_, &QCheckBox::toggled, this, &FindWindow::CriteriaChanged);
  // activated fires only on the user's choice, not on programmatic changes; the table's sort then
  // follows the chosen column and order.
  connect(sort_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    view_->sortByColumn(kSorts[i].column, kSorts[i].order);
  });
  connect(view_, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
  connect(open_, &QPushButton::clicked, this, &FindWindow::OpenCurrent);
  connect(export_, &QPushButton::clicked, this, &FindWindow::ExportResults);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  text_->setFocus();
  // The first search runs at once, with the empty criteria; if CheckCriteria refuses them, its
  // message appears in the summary.
  SearchNow();
}

// StopSearches waits for every thread. Threads whose finished handlers have not yet run are still
// in running_, so they are deleted here.
FindWindow::~FindWindow() {
  StopSearches();
  for (QThread* t : running_) delete t;
}

// Item data: UserRole holds the account number and UserRole+1 its EntryKind. Kind index 0 lists
// both charts, prefixed "Income " and "Expense " to tell them apart; index 1 lists income only;
// index 2 lists expenses only. "Any account" carries no data.
void FindWindow::FillAccounts() {
  const QSignalBlocker quiet(account_);
  account_->clear();
  account_->addItem("Any account");
  const int kind = kind_->currentIndex();
  auto add = [this](const std::vector<AccountRecord>& chart, EntryKind k, const char* prefix) {
    for (const AccountRecord& a : chart) {
      account_->addItem(prefix + NumberedItemText(a.AccNo, a.AcDesc).trimmed());
      account_->setItemData(account_->count() - 1, a.AccNo, Qt::UserRole);
      account_->setItemData(account_->count() - 1, static_cast<int>(k), Qt::UserRole + 1);
    }
  };
  if (kind != 2) add(charts_.income_accounts, EntryKind::kIncome, kind == 0 ? "Income " : "");
  if (kind != 1) add(charts_.expense_accounts, EntryKind::kExpense, kind == 0 ? "Expense " : "");
}

// A field that can't be read is dropped from the criteria and named in *hint, so the search still
// runs on the rest.
FindCriteria FindWindow::Criteria(QString* hint) const {
  FindCriteria c;
  QStringList left_out;
  c.text = text_->text();
  bool bad_min = false, bad_max = false;
  const std::optional<Money> low = FieldAmount(min_amount_, &bad_min);
  const std::optional<Money> high = FieldAmount(max_amount_, &bad_max);
  if (bad_min || bad_max) left_out << "an amount that is no number";
  // A minimum with an empty maximum means that exact amount: "12.50" and "" finds 12.50 only. If
  // the maximum holds bad text, its text isn't empty, so the minimum becomes a lower bound only.
  if (low && !high && max_amount_->text().trimmed().isEmpty()) {
    c.SetAmount(*low);
  } else {
    c.min_amount = low;
    c.max_amount = high;
  }
  bool bad_date = false;
  // Both dates share one flag, so the hint names an unfinished date once.
  if (const std::optional<QDate> d = FieldDate(from_, &bad_date)) c.from = *d;
  if (const std::optional<QDate> d = FieldDate(through_, &bad_date)) c.through = *d;
  if (bad_date) left_out << "a date not yet whole";
  c.kinds = kind_->currentIndex() == 1 ? FindKinds::kIncomes
            : kind_->currentIndex() == 2 ? FindKinds::kExpenses
                                         : FindKinds::kBoth;
  // A chosen account sets the kind to that account's own kind, overriding the Kind box.
  if (account_->currentIndex() > 0) {
    c.account = account_->currentData(Qt::UserRole).toInt();
    c.kinds = static_cast<EntryKind>(account_->currentData(Qt::UserRole + 1).toInt()) == EntryKind::kIncome
                  ? FindKinds::kIncomes
                  : FindKinds::kExpenses;
  }
  if (folder_->currentIndex() > 0) c.folder = folder_->currentData().toInt();
  const QString check = check_->text().trimmed();
  if (!check.isEmpty()) {
    bool ok = false;
    const int n = check.toInt(&ok);
    // Only a positive whole number counts; "0", "-3" and "12a" all go to the hint.
    if (ok && n > 0) {
      c.check = n;
    } else {
      left_out << "a check number that is no number";
    }
  }
  c.archived = archived_->isChecked();
  *hint = left_out.isEmpty() ? QString() : "left out: " + left_out.join(", ");
  return c;
}

void FindWindow::CriteriaChanged() { pause_->start(); }

void FindWindow::SearchNow() {
  pause_->stop();
  QString hint;
  const FindCriteria criteria = Criteria(&hint);
  const Status valid = CheckCriteria(criteria);
  if (!valid.ok()) {
    // Even refused criteria advance the counter, so any search still running is dropped rather
    // than shown.
    ++*latest_;
    model_->SetFound(nullptr);
    summary_->setText(QString::fromStdString(valid.message()));
    emit Searched();
    return;
  }
  // This search's number; a later call or StopSearches makes it stale.
  const int number = ++*latest_;
  auto found = std::make_shared<FoundRecords>();
  auto status = std::make_shared<Status>();
  // Copied into locals, so the thread's lambda captures values and not the window's members.
  const std::shared_ptr<std::atomic<int>> latest = latest_;
  const std::string directory = directory_;
  FileSystem* fs = fs_;
  // Sorted here, off the user's thread: the list then shows them at once.
  const FoundColumn column = model_->sort_key();
  const bool descending = model_->sort_order() == Qt::DescendingOrder;
  QThread* thread = QThread::create([=] {
    RecordSearch search(directory, fs);
    *status = search.Run(criteria, [latest, number](int) { return latest->load() == number; }, found.get());
    // A stale search skips the sort, since its rows won't be shown.
    if (status->ok() && latest->load() == number) found->Sort(column, descending);
  });
  running_.push_back(thread);
  // The handler has this window as its context, so it runs on the window's thread once the search
  // thread ends.
  connect(thread, &QThread::finished, this, [this, thread, number, found, status, hint] {
    running_.erase(std::remove(running_.begin(), running_.end(), thread), running_.end());
    // deleteLater, because this handler is called from the thread's own finished signal.
    thread->deleteLater();
    // Results arrive in any order; only those of the latest search are shown, and older ones are
    // dropped.
    if (latest_->load() == number) {
      shown_ = number;
      Show(found, *status, hint);
    }
  });
  thread->start();
  // A search the user would notice waiting for says so; the rows of the
  // last one stay until its own arrive.
  QTimer::singleShot(kSearchingNoticeMs, this, [this, number] {
    if (latest_->load() == number && shown_ != number) summary_->setText("Searching...");
  });
}

// Runs a pending search at once. It then waits for each thread and delivers posted events, so each
// finished handler runs and removes its thread from running_, which ends the loop.
void FindWindow::WaitForSearch() {
  if (pause_->isActive()) SearchNow();
  while (!running_.empty()) {
    running_.front()->wait();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A failed search clears the table; a search that finished shows its rows, its totals and the hint
// about fields left out.
void FindWindow::Show(std::shared_ptr<FoundRecords> found, const Status& status, const QString& hint) {
  if (!status.ok()) {
    model_->SetFound(nullptr);
    summary_->setText("The search failed: " + QString::fromStdString(status.message()));
    emit Searched();
    return;
  }
  model_->SetFound(found);
  int row = model_->rowCount() > 0 ? 0 : -1;
  if (keep_) {
    // The record just opened is selected again if the new results still hold it; otherwise the
    // first row is. keep_ is used once either way.
    if (const std::optional<size_t> at = found->RowOf(keep_->first, keep_->second)) {
      row = static_cast<int>(*at);
    }
    keep_.reset();
  }
  if (row >= 0) {
    view_->setCurrentIndex(model_->index(row, 0));
    view_->scrollTo(model_->index(row, 0));
  }
  QString text = QString::fromStdString(FoundSummary(found->totals()));
  if (!hint.isEmpty()) text += " (" + hint + ")";
  summary_->setText(text);
  emit Searched();
}

// Advancing the counter makes each running search's callback report false, then each thread is
// waited for. The threads stay in running_ until their finished handlers run.
void FindWindow::StopSearches() {
  ++*latest_;
  for (QThread* t : running_) t->wait();
}

void FindWindow::OpenCurrent() {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  const FoundRecord r = model_->RecordAt(current.row());
  // Nothing reads the books while the form may write them.
  StopSearches();
  // Set before the callback and the new search, so Show can select this record again.
  keep_ = std::make_pair(r.kind, r.recno);
  open_record_(r.kind, r.recno);
  view_->setFocus();
  SearchNow();
}

void FindWindow::ExportResults() {
  const FoundRecords* found = model_->found();
  if (found == nullptr || found->empty()) {
    ui_.Inform("No record is found: there is nothing to export.");
    return;
  }
  const QString path = ui_.ChooseSaveFile("Export Found Records",
                                          "Text in columns (*.txt);;Tab-separated (*.tsv)");
  if (path.isEmpty()) return;
  // A name ending in .tsv, in any case, gets tab-separated columns; any other name gets aligned
  // text.
  const FoundLayout layout = path.endsWith(".tsv", Qt::CaseInsensitive) ? FoundLayout::kTabs : FoundLayout::kText;
  // QSaveFile replaces the target only at commit(); cancelWriting discards a partial file, so a
  // failed export leaves any old file as it was.
  QSaveFile file(path);
  // The message is built when the failure happens, so it carries the error string of that moment.
  const auto failed = [&] {
    return Status::IOError(path.toStdString() + ": cannot be written: " + file.errorString().toStdString());
  };
  Status s = file.open(QIODevice::WriteOnly) ? Status::OK() : failed();
  if (s.ok()) {
    s = WriteFoundRecords(*found, layout, [&](std::string_view bytes) {
      const auto n = static_cast<qint64>(bytes.size());
      return file.write(bytes.data(), n) == n ? Status::OK() : failed();
    });
  }
  if (s.ok() && !file.commit()) s = failed();
  if (!s.ok()) {
    file.cancelWriting();
    ui_.Warn(QString::fromStdString(s.message()));
    return;
  }
  ui_.Inform(QString("%1 records exported to %2.").arg(found->size()).arg(path));
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter on a row opens it and is consumed, so nothing else acts on the key.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenCurrent();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Every way of closing the dialog passes through done(), so no search thread outlives an open
// window.
void FindWindow::done(int result) {
  StopSearches();
  QDialog::done(result);
}

}  // namespace kpr
