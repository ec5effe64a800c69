// The archive dialog (TArchive), one for both directions: a date range
// whose income and expense records OK archives (archive_mode true) or
// de-archives through MarkArchive, saying how many records it marked.
// The dialog opens and closes the tables itself; none may be open.
#pragma once

#include "bulk/bulk_dialog.h"

namespace kpr {

class ArchiveDialog : public BulkDialog {
  Q_OBJECT
 public:
  // archive_mode: the main window's ArchiveMode, read at each show and OK.
  ArchiveDialog(DataStore& store, const bool& archive_mode, QWidget* parent = nullptr);

  QLabel* from_label() const { return from_label_; }
  DateField* from_edit() const { return from_; }
  DateField* through_edit() const { return through_; }

  // Captions by mode and the last complete fiscal year as the range.
  void FormShow() override;
  // Checks both dates (an invalid one keeps the focus in its box), marks
  // the range, shows how many records changed and closes.
  void BtnOKClick();

 private:
  const bool& archive_mode_;
  QLabel* from_label_;
  DateField* from_;
  DateField* through_;
};

}  // namespace kpr
