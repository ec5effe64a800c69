/*
 * Lets the user settle how a CSV statement is read and which column holds what, while showing the
 * file's first rows as they read. Load keeps the file's bytes, guesses a layout, reads the saved
 * profiles and proposes the first one that fits. Reading controls (delimiter, encoding, skip,
 * header) call Reread, which reads the whole file again. Mapping controls (roles, date order,
 * decimal mark) call only MappingChanged, which parses head_ again. ShowLayout sets every control
 * with showing_ raised so that none of them triggers a read, then rereads once; head_ is a view
 * into bytes_ and is set again only by Reread.
 */
#include "statement/csv_mapping_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "data/data_store.h"
#include "statement/bank_profile.h"
#include "statement/csv_rows_model.h"
#include "statement/profile_name_dialog.h"

namespace kpr {
namespace {

// The bytes up to the end of physical line `line` (1-based), its line
// break included: the rows shown, read again as a statement.
std::string_view CutAfterLine(std::string_view bytes, int line) {
  size_t i = 0;
  for (int n = 0; n < line && i < bytes.size(); ++n) {
    while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    if (i < bytes.size()) {
      // \r\n counts as one break, so both bytes are taken together; a lone \r or \n is taken
      // alone.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;  // one break
      ++i;
    }
  }
  return bytes.substr(0, i);
}

// The statement of the first rows of the file read with `layout`:
// *head gets their bytes. False when the file does not read.
bool ReadHead(std::string_view bytes, const std::string& name, const CsvLayout& layout,
              std::vector<CsvRow>* rows, std::string_view* head, Status* status) {
  *status = ReadCsvRows(bytes, name, layout.delimiter, layout.encoding, layout.skip_lines, rows);
  if (!status->ok()) return false;
  const size_t keep = CsvMappingPage::kShownRows + (layout.header ? 1 : 0);
  *head = rows->size() > keep ? CutAfterLine(bytes, (*rows)[keep].line - 1) : bytes;
  return true;
}

// A saved layout fits the file when the file's first rows read with it
// as statement lines without a single problem.
bool Fits(std::string_view bytes, const std::string& name, const CsvLayout& layout) {
  std::vector<CsvRow> rows;
  std::string_view head;
  Status s;
  // A profile that fails to read, reads no statement lines, or leaves any problem in the shown
  // rows is not proposed.
  if (!ReadHead(bytes, name, layout, &rows, &head, &s)) return false;
  Statement sample;
  return ParseCsvStatement(head, name, layout, &sample).ok() && !sample.lines.empty() &&
         sample.problems.empty();
}

QComboBox* Choice(const char* name, QWidget* parent,
                  std::initializer_list<std::pair<const char*, int>> items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  // Each item's data holds its value; a delimiter is stored as its character code, and csv_layout
  // casts it back to char.
  for (const auto& [text, value] : items) box->addItem(text, value);
  return box;
}

// findData gives -1 for a value not listed, which falls back to the first item: "(none)" for role
// boxes, or the first choice for the others.
void Select(QComboBox* box, int value) { box->setCurrentIndex(std::max(0, box->findData(value))); }

}  // namespace

CsvMappingPage::CsvMappingPage(DataStore& store, QWidget* parent)
    : QWidget(parent), store_(store), model_(new CsvRowsModel(this)) {
  setObjectName("CsvMappingPage");
  profile_ = new QComboBox(this);
  profile_->setObjectName("ComboProfile");
  save_ = new QPushButton("Save as profile...", this);
  save_->setObjectName("BtnSaveProfile");
  save_->setAutoDefault(false);
  delimiter_ = Choice("ComboDelimiter", this,
                      {{"Comma (,)", ','}, {"Semicolon (;)", ';'}, {"Tab", '\t'}, {"Vertical bar (|)", '|'}});
  encoding_ = Choice("ComboEncoding", this,
                     {{"UTF-8", int(TextEncoding::kUtf8)},
                      {"Latin-1 (ISO 8859-1)", int(TextEncoding::kLatin1)},
                      {"Windows-1252", int(TextEncoding::kCp1252)}});
  skip_ = new QSpinBox(this);
  skip_->setObjectName("SpinSkip");
  skip_->setRange(0, 999);
  header_ = new QCheckBox("Header row", this);
  header_->setObjectName("CheckHeader");
  header_->setToolTip("The first row read names the columns");
  date_order_ = Choice("ComboDateOrder", this,
                       {{"Day/Month/Year", int(DateOrder::kDmy)},
                        {"Month/Day/Year", int(DateOrder::kMdy)},
                        {"Year/Month/Day", int(DateOrder::kYmd)}});
  decimal_ = Choice("ComboDecimal", this,
                    {{"Point (1,234.56)", int(DecimalMark::kPoint)},
                     {"Comma (1.234,56)", int(DecimalMark::kComma)}});

  auto* reading = new QGridLayout;
  // The label is the field's buddy, and the field's accessible name is the label without its
  // colon.
  auto add = [this](QGridLayout* grid, int row, int column, const QString& label, QWidget* field) {
    auto* text = new QLabel(label, this);
    text->setBuddy(field);
    field->setAccessibleName(QString(label).remove(':'));
    grid->addWidget(text, row, column);
    grid->addWidget(field, row, column + 1);
  };
  add(reading, 0, 0, "Profile:", profile_);
  reading->addWidget(save_, 0, 2, 1, 2, Qt::AlignLeft);
  add(reading, 1, 0, "Delimiter:", delimiter_);
  add(reading, 1, 2, "Encoding:", encoding_);
  add(reading, 1, 4, "Lines to skip:", skip_);
  reading->addWidget(header_, 1, 6);
  add(reading, 2, 0, "Date order:", date_order_);
  add(reading, 2, 2, "Decimal mark:", decimal_);
  header_->setAccessibleName("Header row");
  reading->setColumnStretch(7, 1);

  auto* columns = new QGroupBox("Columns", this);
  auto* roles = new QGridLayout(columns);
  const int per_row = 4;
  for (size_t i = 0; i < std::size(kCsvRoles); ++i) {
    auto* box = new QComboBox(columns);
    box->setObjectName(QString("ComboRole%1").arg(i + 1));
    // Long header names must not push the dialog wider than the screen.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(14);
    // Each role takes a label and a box, so two grid columns each, four roles per row. For
    // example, role index 5 goes to row 1, grid column 2.
    add(roles, int(i) / per_row, int(i) % per_row * 2, QString(kCsvRoles[i].name) + ":", box);
    roles_.push_back(box);
  }

  sample_ = new QTableView(this);
  sample_->setObjectName("GridSample");
  sample_->setAccessibleName("The file's first rows");
  sample_->setModel(model_);
  sample_->setTabKeyNavigation(false);
  sample_->setSelectionMode(QAbstractItemView::NoSelection);
  sample_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sample_->setWordWrap(false);
  sample_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sample_->verticalHeader()->setDefaultSectionSize(sample_->fontMetrics().height() + 6);
  message_ = new QLabel(this);
  message_->setObjectName("LabelMessage");
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(reading);
  layout->addWidget(columns);
  layout->addWidget(sample_, 1);
  layout->addWidget(message_);

  setTabOrder(profile_, save_);
  QWidget* last = save_;
  // The tab order follows the visual order: the profile row, then the reading settings, then the
  // role boxes, then the sample.
  for (QWidget* w : std::initializer_list<QWidget*>{delimiter_, encoding_, skip_, header_, date_order_,
                                                     decimal_}) {
    setTabOrder(last, w);
    last = w;
  }
  for (QComboBox* box : roles_) {
    setTabOrder(last, box);
    last = box;
  }
  setTabOrder(last, sample_);

  // activated is emitted only on a user choice, not by the setCurrentIndex calls in Load and
  // SaveProfileClicked, so those do not reload the controls.
  connect(profile_, QOverload<int>::of(&QComboBox::activated), this, &CsvMappingPage::ProfileChosen);
  connect(save_, &QPushButton::clicked, this, &CsvMappingPage::SaveProfileClicked);
  // These settings change which rows exist, so the file is read again.
  for (QComboBox* box : {delimiter_, encoding_}) {
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { Reread(); });
  }
  connect(skip_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { Reread(); });
  connect(header_, &QCheckBox::toggled, this, [this] { Reread(); });
  // These settings leave the rows unchanged; only the headings and the statement check are redone.
  for (QComboBox* box : {date_order_, decimal_}) {
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { MappingChanged(); });
  }
  for (QComboBox* box : roles_) {
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { MappingChanged(); });
  }
}

void CsvMappingPage::Load(std::string bytes, const std::string& path) {
  bytes_ = std::move(bytes);
  path_ = path;
  name_ = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  guessed_ = GuessCsvLayout(bytes_, name_);
  LoadProfiles();
  int proposed = 0;
  CsvLayout layout = guessed_;
  // Item i+1 in the profile box is profile i, because item 0 is the guessed layout. A profile
  // whose layout cannot be built is skipped without a warning.
  for (size_t i = 0; i < profiles_.size(); ++i) {
    CsvLayout saved;
    if (LayoutOf(profiles_[i], &saved).ok() && Fits(bytes_, name_, saved)) {
      proposed = static_cast<int>(i) + 1;
      layout = saved;
      break;
    }
  }
  profile_->setCurrentIndex(proposed);
  ShowLayout(layout);
}

bool CsvMappingPage::LoadProfiles() {
  profiles_.clear();
  const Status s = StatementTables(store_).LoadProfiles(&profiles_);
  // The box keeps its placeholder item even when loading fails, so index 0 always means the
  // guessed layout.
  profile_->clear();
  profile_->addItem("(as the file looks)");
  for (const BankProfileRecord& p : profiles_) profile_->addItem(p.ProfName);
  if (!s.ok()) store_.ui().Warn(QString::fromStdString(s.message()));
  return s.ok();
}

void CsvMappingPage::ProfileChosen(int index) {
  CsvLayout layout = guessed_;
  if (index > 0) {
    const Status s = LayoutOf(profiles_[static_cast<size_t>(index - 1)], &layout);
    // When the profile's layout cannot be built, the controls keep what they showed.
    if (!s.ok()) {
      store_.ui().Warn(QString::fromStdString(s.message()));
      return;
    }
  }
  ShowLayout(layout);
}

void CsvMappingPage::ShowLayout(const CsvLayout& layout) {
  // Without this flag, each setter below would fire Reread or MappingChanged with half the layout
  // set.
  showing_ = true;
  Select(delimiter_, layout.delimiter);
  Select(encoding_, int(layout.encoding));
  skip_->setValue(layout.skip_lines);
  header_->setChecked(layout.header);
  Select(date_order_, int(layout.date_order));
  Select(decimal_, int(layout.decimal));
  for (size_t i = 0; i < roles_.size(); ++i) {
    QComboBox* box = roles_[i];
    box->clear();
    box->addItem("(none)", 0);
    // kCsvRoles[i].column points to the CsvColumns field for role i; 0 means no column.
    const int column = layout.columns.*kCsvRoles[i].column;
    if (column > 0) box->addItem(QString::number(column), column);
    // This selects the saved column when there is one, else "(none)". Reread then fills in the
    // named items and keeps this choice.
    box->setCurrentIndex(box->count() - 1);
  }
  showing_ = false;
  Reread();
}

CsvLayout CsvMappingPage::csv_layout() const {
  CsvLayout l;
  l.delimiter = static_cast<char>(delimiter_->currentData().toInt());
  l.encoding = static_cast<TextEncoding>(encoding_->currentData().toInt());
  l.skip_lines = skip_->value();
  l.header = header_->isChecked();
  l.date_order = static_cast<DateOrder>(date_order_->currentData().toInt());
  l.decimal = static_cast<DecimalMark>(decimal_->currentData().toInt());
  for (size_t i = 0; i < roles_.size(); ++i) {
    l.columns.*kCsvRoles[i].column = roles_[i]->currentData().toInt();
  }
  return l;
}

QString CsvMappingPage::MappingProblem() const {
  const CsvColumns c = csv_layout().columns;
  if (c.date == 0) return "Choose the column that holds the date.";
  if (c.amount == 0 && c.debit == 0 && c.credit == 0) {
    return "Choose the column of the amount, or those of debit and credit.";
  }
  if (c.amount != 0 && (c.debit != 0 || c.credit != 0)) {
    return "Choose an amount column or debit and credit columns, not both.";
  }
  CsvColumns parsed;
  QString error;
  // Round-tripping the columns through their text form applies ParseCsvColumns' remaining rules,
  // and its message is returned as it is.
  if (!ParseCsvColumns(CsvColumnsText(c), &parsed, &error)) return error;
  return QString();
}

void CsvMappingPage::Reread() {
  if (showing_) return;
  const CsvLayout layout = csv_layout();
  std::vector<CsvRow> rows;
  Status s;
  read_ok_ = ReadHead(bytes_, name_, layout, &rows, &head_, &s);
  // The header row is not counted. For example, a header with 120 data rows gives 121 rows and
  // rows_read_ of 120. On a failed read, ReadCsvRows has already cleared the rows.
  rows_read_ = read_ok_ ? static_cast<long>(rows.size()) - (layout.header && !rows.empty() ? 1 : 0) : 0;
  // Only the shown rows (plus the header) go to the model; the count above still covers the whole
  // file.
  rows.resize(std::min(rows.size(), size_t{kShownRows} + (layout.header ? 1 : 0)));
  model_->SetRows(std::move(rows), layout.header);
  // The model's width may have changed, so the role items are rebuilt before any message is shown.
  RefreshRoleItems();
  if (!read_ok_) {
    ShowMessage(QString::fromStdString(s.message()), true);
    return;
  }
  MappingChanged();
}

void CsvMappingPage::RefreshRoleItems() {
  int width = model_->width();
  const CsvLayout layout = csv_layout();
  // A chosen column beyond the file's width stays listed and selected. For example, a profile
  // column 9 on a six-column file still shows as 9.
  for (const CsvRole& r : kCsvRoles) width = std::max(width, layout.columns.*r.column);
  for (QComboBox* box : roles_) {
    const int chosen = box->currentData().toInt();
    // Without the blocker, each clear and add would fire MappingChanged for this box.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem("(none)", 0);
    for (int column = 1; column <= width; ++column) {
      const QString name = model_->HeaderName(column);
      box->addItem(name.isEmpty() ? "Column " + QString::number(column)
                                  : QString::number(column) + ": " + name,
                   column);
    }
    Select(box, chosen);
  }
}

void CsvMappingPage::MappingChanged() {
  if (showing_) return;
  const CsvLayout layout = csv_layout();
  model_->SetColumns(layout.columns);
  // Headings and column widths follow the mapping even when the file did not read.
  for (int c = 0; c < model_->width(); ++c) sample_->resizeColumnToContents(c);
  if (!read_ok_) return;
  if (const QString problem = MappingProblem(); !problem.isEmpty()) {
    ShowMessage(problem, true);
    return;
  }
  Statement sample;
  // Only the shown rows are parsed, so problems further down the file are not reported here.
  const Status s = ParseCsvStatement(head_, name_, layout, &sample);
  if (!s.ok()) {
    ShowMessage(QString::fromStdString(s.message()), true);
    return;
  }
  const QString rows = QString("%1 %2 of transactions").arg(rows_read_).arg(rows_read_ == 1 ? "row" : "rows");
  if (sample.problems.empty()) {
    ShowMessage(rows + (rows_read_ > kShownRows ? QString("; the first %1 are shown.").arg(kShownRows)
                                                : QString(".")),
                false);
    return;
  }
  const StatementProblem& p = sample.problems.front();
  QString where = QString("Line %1").arg(p.line);
  // A problem with column 0 is given by line only.
  if (p.column > 0) where += QString(", column %1").arg(p.column);
  const long more = static_cast<long>(sample.problems.size()) - 1;
  ShowMessage(where + ": " + p.reason +
                  (more > 0 ? QString(" (and %1 more %2 in the rows shown)").arg(more).arg(more == 1 ? "problem" : "problems")
                            : QString()) +
                  ". " + rows + ".",
              true);
}

void CsvMappingPage::ShowMessage(const QString& text, bool problem) {
  message_->setText(text);
  // A problem is shown in red; a count is shown in the default colour.
  message_->setStyleSheet(problem ? "color: #A00000;" : "");
  message_->setAccessibleDescription(text);
}

void CsvMappingPage::SaveProfileClicked() {
  if (const QString problem = MappingProblem(); !problem.isEmpty()) {
    store_.ui().Warn(problem);
    return;
  }
  // The dialog starts with the chosen profile's name, so saving again replaces that profile once
  // confirmed.
  ProfileNameDialog ask(profile_->currentIndex() > 0 ? profile_->currentText() : QString(), this);
  if (store_.ui().RunModal(&ask) != QDialog::Accepted) return;
  const QString name = ask.name();
  // Names are compared without case, so "Bank" and "bank" are treated as the same profile.
  const auto same = std::find_if(profiles_.begin(), profiles_.end(), [&](const BankProfileRecord& p) {
    return p.ProfName.compare(name, Qt::CaseInsensitive) == 0;
  });
  if (same != profiles_.end() &&
      !store_.ui().AskYesNo("A profile named \"" + same->ProfName + "\" exists. Replace it?")) {
    return;
  }
  const Status s = StatementTables(store_).StoreProfile(ProfileOf(name, csv_layout()));
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
    return;
  }
  LoadProfiles();
  // MatchFixedString compares without case. If the name is not found, the box falls back to the
  // placeholder item.
  const int index = profile_->findText(name, Qt::MatchFixedString);
  profile_->setCurrentIndex(std::max(0, index));
}

}  // namespace kpr
