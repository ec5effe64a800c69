/*
 * Collects the choices for a books export: a format, every date or a range, all folders or some,
 * and a file path. It then checks them and accepts the dialog. The constructor builds and lays out
 * the widgets, adds one checked row per folder in the order given, and connects the check boxes to
 * EnableChoices, which greys out the date fields and the folder list while their box is checked.
 * FormatChosen and Browse keep the file field in step with the chosen format. BtnExportClick
 * checks the fields in order and fills request_ and path_ only when every check passes.
 */
#include "export/books_export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "data/ui_services.h"
#include "forms/buddy_label.h"
#include "forms/date_field.h"
#include "forms/help_button.h"
#include "forms/numbered_choice_box.h"
#include "text/conversion_error.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// One row per offered format; kFormats' order is also the combo box's item order, so Browse can
// index kFormats with the box's current index.
struct FormatChoice {
  BooksFormat format;
  const char* caption;
  const char* filter;
};
constexpr FormatChoice kFormats[] = {
    {BooksFormat::kCsv, "CSV table (spreadsheet)", "CSV files (*.csv)"},
    {BooksFormat::kHledger, "hledger journal", "hledger journals (*.journal)"},
    {BooksFormat::kLedger, "ledger journal", "ledger journals (*.ledger)"},
    {BooksFormat::kBeancount, "beancount journal", "beancount files (*.beancount)"},
};

// A date as the records store it: inside the century window.
QDate Stored(const QDate& date) {
  // CenturyWindow can throw ConversionError; BtnExportClick catches it and shows its message.
  return CenturyWindow(QDateTime(date, QTime(0, 0))).date();
}

}  // namespace

BooksExportDialog::BooksExportDialog(std::vector<FolderRecord> folders, const QDate& from,
                                     const QDate& through, UiServices& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), folders_(std::move(folders)) {
  setObjectName("TExportBooks");
  setWindowTitle("Export Books");
  format_ = new QComboBox(this);
  format_->setObjectName("FormatCBox");
  // Each item carries its BooksFormat as int data, which Format() reads back.
  for (const FormatChoice& f : kFormats) format_->addItem(f.caption, static_cast<int>(f.format));
  all_dates_ = new QCheckBox("&Every date", this);
  all_dates_->setObjectName("AllDatesCheck");
  // Both "every" boxes start checked, so by default everything is exported; the EnableChoices call
  // at the end of the constructor greys out the fields they cover.
  all_dates_->setChecked(true);
  from_ = new DateField("MaskEdit1", this);
  through_ = new DateField("MaskEdit2", this);
  from_->ShowDate(from);
  through_->ShowDate(through);
  all_folders_ = new QCheckBox("&All folders", this);
  all_folders_->setObjectName("AllFoldersCheck");
  all_folders_->setChecked(true);
  folder_list_ = new QListWidget(this);
  folder_list_->setObjectName("FolderList");
  folder_list_->setAccessibleName("Folders to export");
  folder_list_->setMaximumHeight(150);
  // Rows are added in folders_ order, so list row i is folders_[i]; BtnExportClick relies on this
  // to turn checked rows into folder numbers.
  for (const FolderRecord& f : folders_) {
    auto* item = new QListWidgetItem(NumberedItemText(f.FolNo, f.FolName), folder_list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // The default name uses the CSV suffix because CSV is the combo box's first item, which is
  // selected at start.
  file_ = new QLineEdit(QDir::home().filePath(QString("books") + BooksFormatSuffix(BooksFormat::kCsv)), this);
  file_->setObjectName("FileEdit");
  file_->setMinimumWidth(320);
  browse_ = new QPushButton("&Browse...", this);
  browse_->setObjectName("BtnBrowse");
  // Browse and Cancel are not auto-default, so Enter in a field presses Export, the default
  // button.
  browse_->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(BuddyLabel("&Format:", format_, this), 0, 0);
  grid->addWidget(format_, 0, 1, 1, 3);
  grid->addWidget(all_dates_, 1, 1, 1, 3);
  grid->addWidget(BuddyLabel("Export F&rom:", from_, this), 2, 0);
  grid->addWidget(from_, 2, 1);
  grid->addWidget(BuddyLabel("&Through:", through_, this), 2, 2);
  grid->addWidget(through_, 2, 3);
  grid->addWidget(BuddyLabel("Folders:", folder_list_, this), 3, 0);
  grid->addWidget(all_folders_, 3, 1, 1, 3);
  grid->addWidget(folder_list_, 4, 1, 1, 3);
  grid->addWidget(BuddyLabel("F&ile:", file_, this), 5, 0);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(file_, 1);
  file_row->addWidget(browse_);
  grid->addLayout(file_row, 5, 1, 1, 3);

  export_ = new QPushButton("E&xport", this);
  export_->setObjectName("BtnExport");
  export_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  cancel->setAutoDefault(false);
  QPushButton* help = MakeHelpButton(this, [this] { emit HelpRequested(kExportHelpTopic); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {export_, cancel, help}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  QWidget* order[] = {format_, all_dates_, from_, through_, all_folders_, folder_list_,
                      file_, browse_, export_, cancel, help};
  // Links each widget to the next, pair by pair, so Tab follows the order of the array.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(format_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &BooksExportDialog::FormatChosen);
  connect(all_dates_, &QCheckBox::toggled, this, &BooksExportDialog::EnableChoices);
  connect(all_folders_, &QCheckBox::toggled, this, &BooksExportDialog::EnableChoices);
  connect(browse_, &QPushButton::clicked, this, &BooksExportDialog::Browse);
  connect(export_, &QPushButton::clicked, this, &BooksExportDialog::BtnExportClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  EnableChoices();
  format_->setFocus();
}

BooksFormat BooksExportDialog::Format() const {
  return static_cast<BooksFormat>(format_->currentData().toInt());
}

// The file's name follows the format while it ends as one of the formats'.
void BooksExportDialog::FormatChosen() {
  // The first matching suffix is replaced with the chosen format's suffix; a name ending in none
  // of the formats' suffixes is left as typed.
  QString path = file_->text();
  for (const FormatChoice& f : kFormats) {
    const QString suffix = BooksFormatSuffix(f.format);
    if (path.endsWith(suffix)) {
      path.chop(suffix.size());
      file_->setText(path + BooksFormatSuffix(Format()));
      return;
    }
  }
}

void BooksExportDialog::Browse() {
  // An empty result leaves the field as it was.
  const QString chosen = ui_.ChooseSaveFile("Export Books To", kFormats[format_->currentIndex()].filter);
  if (!chosen.isEmpty()) file_->setText(chosen);
  file_->setFocus();
}

void BooksExportDialog::EnableChoices() {
  from_->setEnabled(!all_dates_->isChecked());
  through_->setEnabled(!all_dates_->isChecked());
  folder_list_->setEnabled(!all_folders_->isChecked());
}

void BooksExportDialog::BtnExportClick() {
  BooksExportRequest request;
  request.format = Format();
  if (!all_dates_->isChecked()) {
    // A false result from Leave ends the click with no warning here; because of the ||, the
    // Through field is not asked when the From field fails.
    if (!from_->Leave(ui_) || !through_->Leave(ui_)) return;
    try {
      request.from = Stored(*from_->Value());
      request.through = Stored(*through_->Value());
    } catch (const ConversionError& e) {
      ui_.Warn(e.message());
      return;
    }
    // Both dates are compared after windowing, so the test uses the dates as the records store
    // them.
    if (request.from > request.through) {
      ui_.Warn("The From date is after the Through date.");
      from_->setFocus();
      return;
    }
  }
  if (!all_folders_->isChecked()) {
    for (int i = 0; i < folder_list_->count(); ++i) {
      if (folder_list_->item(i)->checkState() == Qt::Checked) {
        request.folders.push_back(folders_[static_cast<size_t>(i)].FolNo);
      }
    }
    // With All folders unchecked, at least one row must be checked; an empty choice is refused
    // rather than exporting nothing.
    if (request.folders.empty()) {
      ui_.Warn("Choose at least one folder to export.");
      folder_list_->setFocus();
      return;
    }
  }
  const QString typed = file_->text().trimmed();
  if (typed.isEmpty()) {
    ui_.Warn("Choose the file to export to.");
    file_->setFocus();
    return;
  }
  // A name without a folder goes to the home folder, not the books' own.
  const QFileInfo info(QDir::home().absoluteFilePath(QDir::fromNativeSeparators(typed)));
  // fromNativeSeparators lets a path be typed with the platform's own separators before it is
  // resolved.
  const QString path = info.absoluteFilePath();
  QString refusal;
  // A path that names a folder, or a file whose folder doesn't exist, is refused and the focus
  // goes back to the file field.
  if (info.isDir()) {
    refusal = path + " is a folder: give the name of a file in it.";
  } else if (!info.dir().exists()) {
    refusal = "The folder " + info.dir().path() + " does not exist.";
  }
  if (!refusal.isEmpty()) {
    ui_.Warn(refusal);
    file_->setFocus();
    return;
  }
  // An existing file is replaced only after a yes; otherwise the dialog stays open with the focus
  // on the file field.
  if (info.exists() && !ui_.AskYesNo(path + " already exists. Replace it?")) {
    file_->setFocus();
    return;
  }
  // Stored only now that every check has passed, so request() and path() always describe an
  // accepted choice.
  request_ = request;
  path_ = path;
  accept();
}

}  // namespace kpr
