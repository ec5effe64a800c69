/*
 * The first page of the statement import. It holds the file path, a format box, a QIF date-order
 * box shown only for QIF, and a folder box. Choosing a file, either through Browse or by finishing
 * an edit, calls ReadFile. ReadFile loads the bytes into bytes_ and, for a path not yet in
 * recognised_, detects the format and the QIF date order. Later reads of the same path keep
 * whatever the user has chosen since. Start clears all of this before each import.
 */
#include "statement/statement_file_page.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/data_store.h"
#include "statement/qif_statement.h"
#include "statement/statement_format.h"
#include "statement/statement_names.h"
#include "statement/text_decoding.h"

namespace kpr {

StatementFilePage::StatementFilePage(DataStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
  setObjectName("StatementFilePage");
  path_ = new QLineEdit(this);
  path_->setObjectName("EditFile");
  path_->setAccessibleName("Statement file");
  path_->setPlaceholderText("The file the bank gave you: CSV, OFX, QFX or QIF");
  // The path box starts wide enough for fifty 'n' characters.
  path_->setMinimumWidth(path_->fontMetrics().horizontalAdvance(QString(50, 'n')));
  browse_ = new QPushButton("Browse...", this);
  browse_->setObjectName("BtnBrowse");
  format_ = new QComboBox(this);
  format_->setObjectName("ComboFormat");
  format_->setAccessibleName("Format");
  for (StatementFormat f : {StatementFormat::kCsv, StatementFormat::kOfx, StatementFormat::kQfx,
                            StatementFormat::kQif}) {
    // Each item carries the enum as its int data, which format() casts back.
    format_->addItem(StatementFormatName(f).toUpper(), int(f));
  }
  note_ = new QLabel(this);
  note_->setObjectName("LabelRecognised");
  note_->setWordWrap(true);
  date_order_ = new QComboBox(this);
  date_order_->setObjectName("ComboQifDateOrder");
  date_order_->setAccessibleName("Date order");
  // The item data is what qif_date_order() and ReadFile use; the order of the items does not
  // matter.
  date_order_->addItem("Month/Day/Year", int(DateOrder::kMdy));
  date_order_->addItem("Day/Month/Year", int(DateOrder::kDmy));
  date_order_->addItem("Year/Month/Day", int(DateOrder::kYmd));
  folder_ = new QComboBox(this);
  folder_->setObjectName("ComboFolder");
  folder_->setAccessibleName("Folder");
  folder_->setMinimumWidth(folder_->fontMetrics().horizontalAdvance(QString(30, 'n')));

  auto* grid = new QGridLayout;
  // Builds a label tied to its field, so the label's mnemonic moves focus to that field.
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label("Statement file:", path_), 0, 0);
  grid->addWidget(path_, 0, 1, 1, 2);
  grid->addWidget(browse_, 0, 3);
  grid->addWidget(label("Format:", format_), 1, 0);
  grid->addWidget(format_, 1, 1, Qt::AlignLeft);
  grid->addWidget(note_, 1, 2, 1, 2);
  date_order_label_ = label("Date order:", date_order_);
  grid->addWidget(date_order_label_, 2, 0);
  grid->addWidget(date_order_, 2, 1, Qt::AlignLeft);
  grid->addWidget(label("Folder:", folder_), 3, 0);
  grid->addWidget(folder_, 3, 1, 1, 2, Qt::AlignLeft);
  auto* folder_note = new QLabel(
      "Every line goes to this folder unless a rule names another; the next step lets you "
      "change it line by line.", this);
  folder_note->setWordWrap(true);
  grid->addWidget(folder_note, 4, 1, 1, 3);
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addStretch(1);
  // Tab follows the visual order of the grid rather than the order the widgets were created in.
  setTabOrder(path_, browse_);
  setTabOrder(browse_, format_);
  setTabOrder(format_, date_order_);
  setTabOrder(date_order_, folder_);

  connect(browse_, &QPushButton::clicked, this, &StatementFilePage::BrowseClicked);
  // editingFinished fires on Return and on loss of focus. Skipping the path already recognised
  // avoids re-reading it and overruling the user's format choice.
  connect(path_, &QLineEdit::editingFinished, this, [this] {
    if (!path_->text().trimmed().isEmpty() && path_->text() != recognised_) ReadFile();
  });
  connect(format_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &StatementFilePage::FormatChosen);
  // Sets the starting visibility of the date-order row, since the signal does not fire for the
  // initial selection.
  FormatChosen();
}

void StatementFilePage::Start(const ChoiceLists& lists, int folder) {
  path_->clear();
  recognised_.clear();
  // Clearing recognised_ makes the next file get detected, even when it has the same path as the
  // last import.
  bytes_.clear();
  note_->clear();
  folder_->clear();
  // The requested folder when lists.folders has it, otherwise the first folder, or 0 when there
  // are none.
  AddNumberedItems(folder_, lists.folders, lists.HasFolder(folder) ? folder
                                           : lists.folders.empty() ? 0
                                                                   : lists.folders.front().number);
}

void StatementFilePage::BrowseClicked() {
  const QString file = store_.ui().ChooseOpenFile("Import Bank Statement", kFilter);
  // The box keeps what it had and nothing is read.
  if (file.isEmpty()) return;  // cancelled: the box keeps what it had
  path_->setText(QDir::toNativeSeparators(file));
  ReadFile();
}

bool StatementFilePage::ReadFile() {
  // recognised_ is compared against this displayed text, native separators included, not against
  // path().
  const QString shown = path_->text().trimmed();
  // Cleared first, so a failed read never leaves an earlier file's bytes behind.
  bytes_.clear();
  const Status s = ReadStatementBytes(path(), &bytes_);
  if (!s.ok()) {
    recognised_.clear();
    note_->setText(QString::fromStdString(s.message()));
    return false;
  }
  // On a path already recognised, the bytes are read again but the format and date order the user
  // picked stay as they are.
  if (shown != recognised_) {
    const std::string name = QFileInfo(shown).fileName().toStdString();
    // Detection looks only at the first 8192 bytes and at the file name.
    const StatementFormat f = DetectStatementFormat(std::string_view(bytes_).substr(0, 8192), name);
    // All four formats are in the box, so findData always finds the index.
    format_->setCurrentIndex(format_->findData(int(f)));
    if (f == StatementFormat::kQif) {
      DateOrder order = DateOrder::kMdy;  // Quicken's own, when the dates do not tell
      (void)DetectQifDateOrder(bytes_, DetectEncoding(bytes_), &order);
      date_order_->setCurrentIndex(date_order_->findData(int(order)));
    }
    // Set only after a successful read, so a path that failed is tried in full again next time.
    recognised_ = shown;
    note_->setText("Recognised as " + format_->currentText() + ".");
  }
  return true;
}

void StatementFilePage::FormatChosen() {
  // Only QIF leaves the order of a date's fields open.
  const bool qif = format() == StatementFormat::kQif;
  date_order_label_->setVisible(qif);
  date_order_->setVisible(qif);
}

std::string StatementFilePage::path() const {
  // Turns the displayed native separators back into '/' for the file layer.
  return QDir::fromNativeSeparators(path_->text().trimmed()).toStdString();
}

StatementFormat StatementFilePage::format() const {
  return static_cast<StatementFormat>(format_->currentData().toInt());
}

DateOrder StatementFilePage::qif_date_order() const {
  return static_cast<DateOrder>(date_order_->currentData().toInt());
}

int StatementFilePage::folder() const { return ChosenNumber(folder_); }

}  // namespace kpr
