/*
 * Runs the statement import as a wizard on one stacked widget, moving data from the file page to a
 * parsed Statement and then to the preview page. A CSV file goes through the mapping page, which
 * ParseCsvStatement reads with the file's bytes. Other formats are read straight from the path by
 * ReadStatement. Both routes end in ShowPreview, and only ImportClicked writes anything. csv_ is
 * set each time Next leaves the file step, and GoTo and BackClicked read it for step numbering and
 * for where Back goes. lists_ is reloaded on every show.
 */
#include "statement/statement_import_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/data_store.h"
#include "statement/csv_mapping_page.h"
#include "statement/statement_file_page.h"
#include "statement/statement_help.h"
#include "statement/statement_import.h"
#include "statement/statement_preview_model.h"
#include "statement/statement_preview_page.h"
#include "statement/statement_reader.h"
#include "text/clock.h"

namespace kpr {

StatementImportDialog::StatementImportDialog(DataStore& store, int default_folder, QWidget* parent)
    : QDialog(parent), store_(store), default_folder_(default_folder) {
  setObjectName("TStatementImportF");
  setWindowTitle("Import Bank Statement");
  resize(1180, 660);
  step_label_ = new QLabel(this);
  step_label_->setObjectName("LabelStep");
  QFont bold = step_label_->font();
  bold.setBold(true);
  step_label_->setFont(bold);
  // Made in the order Tab visits them: each step's controls, then the
  // buttons; the steps not shown are passed over.
  steps_ = new QStackedWidget(this);
  file_ = new StatementFilePage(store_, steps_);
  mapping_ = new CsvMappingPage(store_, steps_);
  // lists_ is not loaded yet at this point; FormShow fills it each time the dialog is shown.
  preview_ = new StatementPreviewPage(store_, lists_, steps_);
  steps_->addWidget(file_);
  steps_->addWidget(mapping_);
  steps_->addWidget(preview_);

  back_ = new QPushButton("< Back", this);
  back_->setObjectName("BtnBack");
  next_ = new QPushButton("Next >", this);
  next_->setObjectName("BtnNext");
  import_ = new QPushButton("Import", this);
  import_->setObjectName("BtnImport");
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("BtnCancel");
  help_ = MakeHelpButton(this, [this] { emit HelpRequested(kStatementHelpTopic); });
  // Enter runs the step's default button wherever the focus is, unless it
  // is on another button.
  for (QPushButton* b : {back_, cancel_}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {back_, next_, import_, cancel_, help_}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(step_label_);
  layout->addWidget(steps_, 1);
  layout->addLayout(buttons);
  QWidget* order[] = {back_, next_, import_, cancel_, help_};
  // Chains each button to the next in on-screen order: Back, Next, Import, Cancel, Help.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(back_, &QPushButton::clicked, this, &StatementImportDialog::BackClicked);
  connect(next_, &QPushButton::clicked, this, &StatementImportDialog::NextClicked);
  connect(import_, &QPushButton::clicked, this, &StatementImportDialog::ImportClicked);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(preview_, &StatementPreviewPage::HelpRequested, this, &StatementImportDialog::HelpRequested);
  // Sets the caption, button visibility and default button before the first show; FormShow runs
  // GoTo again when the dialog is shown.
  GoTo(kFileStep);
}

void StatementImportDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs on every show, so a dialog shown again starts over at the file step with freshly loaded
// charts and folders. A load failure is warned of, but the step still opens. With no folders, Next
// stays disabled and only Cancel or Help can be used.
void StatementImportDialog::FormShow() {
  const Status s = ChoiceLists::Load(store_, &lists_);
  if (!s.ok()) Warn(s);
  file_->Start(lists_, default_folder_);
  next_->setEnabled(true);
  if (lists_.folders.empty()) {
    store_.ui().Inform("Folders must be defined before importing a statement");
    next_->setEnabled(false);
  }
  GoTo(kFileStep);
}

StatementImportDialog::Step StatementImportDialog::step() const {
  return static_cast<Step>(steps_->currentIndex());
}

void StatementImportDialog::GoTo(Step step) {
  steps_->setCurrentIndex(step);
  static const char* const kCaptions[] = {"Choose the statement file",
                                          "Say which column of the file is what",
                                          "Check the lines, then import them"};
  // The total is known only after the file step has set csv_, so step 1 shows no count. For a CSV
  // file the mapping is "Step 2 of 3" and the preview "Step 3 of 3". For an OFX file the preview
  // is "Step 2 of 2", still with the third caption.
  const int count = csv_ ? 3 : 2;
  const int number = step == kFileStep ? 1 : step == kMappingStep ? 2 : count;
  step_label_->setText(step == kFileStep ? QString("Step 1: ") + kCaptions[0]
                                         : QString("Step %1 of %2: %3").arg(number).arg(count).arg(kCaptions[step]));
  back_->setEnabled(step != kFileStep);
  next_->setVisible(step != kPreviewStep);
  import_->setVisible(step == kPreviewStep);
  (step == kPreviewStep ? import_ : next_)->setDefault(true);
  (step == kPreviewStep ? next_ : import_)->setDefault(false);
  QWidget* first = step == kFileStep      ? static_cast<QWidget*>(file_->path_edit())
                   : step == kMappingStep ? static_cast<QWidget*>(mapping_->profile_box())
                                          : static_cast<QWidget*>(preview_->grid());
  first->setFocus();
}

void StatementImportDialog::NextClicked() {
  if (step() == kFileStep) {
    // An empty path is refused before ReadFile is tried, and focus goes back to the path box.
    if (file_->path().empty()) {
      store_.ui().Warn("Choose the statement file first.");
      file_->path_edit()->setFocus();
      return;
    }
    if (!file_->ReadFile()) {
      // The warning reuses the text the file page put in its note label when the read failed.
      store_.ui().Warn(file_->note_label()->text());
      file_->path_edit()->setFocus();
      return;
    }
    // Set again on every pass through the file step, so choosing a non-CSV file after a CSV one
    // clears it.
    csv_ = file_->format() == StatementFormat::kCsv;
    if (csv_) {
      mapping_->Load(file_->bytes(), file_->path());
      GoTo(kMappingStep);
      return;
    }
    StatementOptions options;
    options.format = file_->format();
    // Only QIF gets a date order from the file page; the other formats are read without one.
    if (*options.format == StatementFormat::kQif) options.date_order = file_->qif_date_order();
    Statement statement;
    const Status s = ReadStatement(file_->path(), options, &statement);
    if (!s.ok()) {
      Warn(s);
      return;
    }
    ShowPreview(std::move(statement));
  } else if (step() == kMappingStep) {
    // A non-empty problem text blocks the step, and the mapping page stays open.
    if (const QString problem = mapping_->MappingProblem(); !problem.isEmpty()) {
      store_.ui().Warn(problem);
      return;
    }
    Statement statement;
    const Status s = ParseCsvStatement(file_->bytes(), file_->path(), mapping_->csv_layout(), &statement);
    if (!s.ok()) {
      Warn(s);
      return;
    }
    ShowPreview(std::move(statement));
  }
}

void StatementImportDialog::ShowPreview(Statement statement) {
  // The preview is built with the folder chosen on the file page. On failure the current step
  // stays shown.
  const Status s = preview_->Build(std::move(statement), file_->folder());
  if (!s.ok()) {
    Warn(s);
    return;
  }
  GoTo(kPreviewStep);
}

void StatementImportDialog::BackClicked() {
  // Back from the preview returns to the mapping only if the file went through it; every other
  // step returns to the file step.
  if (step() == kPreviewStep && csv_) {
    GoTo(kMappingStep);
  } else if (step() != kFileStep) {
    GoTo(kFileStep);
  }
}

void StatementImportDialog::ImportClicked() {
  if (step() != kPreviewStep) return;
  // Checked before anything is written. For example, 3 such lines give "3 ticked lines need an
  // account: ... Nothing was imported.", and focus goes to the grid.
  const long missing = preview_->model()->counts().ticked_need_account;
  if (missing > 0) {
    store_.ui().Warn(
        (missing == 1 ? QString("1 ticked line needs an account")
                      : QString("%1 ticked lines need an account").arg(missing)) +
        ": choose one for them with Set Account..., or untick them. Nothing was imported.");
    preview_->grid()->setFocus();
    return;
  }
  StatementImportResult result;
  const Status s = ImportStatement(store_, preview_->model()->preview(), Clock::Today(), &result);
  if (!s.ok()) {
    Warn(s);
    return;
  }
  store_.ui().Inform(ImportSummary(result));
  // Closes only after a successful import; a failure returns above and leaves the dialog open for
  // another try.
  accept();
}

void StatementImportDialog::Warn(const Status& status) {
  store_.ui().Warn(QString::fromStdString(status.message()));
}

}  // namespace kpr
