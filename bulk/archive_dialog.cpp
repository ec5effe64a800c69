/*
 * Builds the archive dialog's two date rows and runs the mark when OK is pressed. The mode is held
 * by reference and read afresh at each show and each OK, so one dialog follows the main window's
 * flag in both directions. FormShow sets the captions and the default range. BtnOKClick checks
 * both fields, brings the dates to their stored form, refuses a reversed range, calls MarkArchive
 * and reports the count.
 */
#include "bulk/archive_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "bulk/archive_change.h"
#include "data/data_store.h"
#include "text/conversion_error.h"
#include "text/date_text.h"

namespace kpr {

// The referenced bool must outlive the dialog.
ArchiveDialog::ArchiveDialog(DataStore& store, const bool& archive_mode, QWidget* parent)
    : BulkDialog(store, "TArchive", QSize(326, 213), "430", "BtnOK", "OK", parent),
      archive_mode_(archive_mode) {
  from_ = MakeDateEdit("MaskEdit1");
  through_ = MakeDateEdit("MaskEdit2");
  from_label_ = AddField("Archive Data From:", from_);
  from_label_->setObjectName("Label1");
  from_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QLabel* through_label = AddField("Through:", through_);
  through_label->setObjectName("Label2");
  through_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FinishLayout();
  connect(action_button(), &QPushButton::clicked, this, &ArchiveDialog::BtnOKClick);
}

void ArchiveDialog::FormShow() {
  setWindowTitle(archive_mode_ ? "Archive Income & Expenses" : "De-Archive Income & Expenses");
  from_label_->setText(archive_mode_ ? "Archive Data From:" : "De-Archive Data From:");
  QDate from, through;
  DefaultArchiveRange(store(), &from, &through);
  from_->ShowDate(from);
  through_->ShowDate(through);
  from_->setFocus();
}

void ArchiveDialog::BtnOKClick() {
  // The mode is read once, so the message matches the mark that was applied.
  const bool archive = archive_mode_;
  // The through field is not checked when the from field fails.
  if (!from_->Leave(store().ui()) || !through_->Leave(store().ui())) return;
  QDate from, through;
  // A date that cannot take the stored form throws; the warning is shown and the dialog stays
  // open.
  try {
    // As stored: inside the century window, no time of day.
    from = YmdToDate(DateToYmd(QDateTime(*from_->Value(), QTime(0, 0)))).date();
    through = YmdToDate(DateToYmd(QDateTime(*through_->Value(), QTime(0, 0)))).date();
  } catch (const ConversionError& e) {
    store().ui().Warn(e.message());
    return;
  }
  if (const std::optional<QString> refusal = CheckArchiveRange(from, through)) {
    store().ui().Warn(*refusal);
    from_->setFocus();
    return;
  }
  long marked = 0;
  const Status status = MarkArchive(store(), archive, from, through, &marked);
  // On failure the dialog stays open with its values.
  if (!status.ok()) {
    ShowFailure(status);
    return;
  }
  const QString records = QString::number(marked) + (marked == 1 ? " record" : " records");
  // The count includes in-range records that already held the mark, so zero means that no record
  // is dated in the range; the dialog still closes.
  store().ui().Inform(marked == 0 ? QString("No income or expense record is dated in the range: "
                                            "nothing was changed.")
                                  : records + (archive ? " archived." : " de-archived."));
  accept();
}

}  // namespace kpr
