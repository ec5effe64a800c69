// What "Set Account..." and "Set Folder..." of the preview ask: an account
// of the chart of the lines chosen, or a folder. When the lines chosen are
// of both kinds, the user picks which kind's lines to set first, and the
// accounts offered are of that chart.
#pragma once

#include <QDialog>

#include "statement/choice_lists.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kpr {

class LineChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kAccountTitle = "Set Account";
  static constexpr const char* kFolderTitle = "Set Folder";

  // REQUIRES: lists outlive the dialog.
  LineChoiceDialog(const ChoiceLists& lists, QWidget* parent = nullptr);

  // An account for lines of money in (income) and/or out (expense),
  // starting at `account` (the first when it is not in the chart).
  void OfferAccounts(bool income_lines, bool expense_lines, int account);
  // A folder, starting at `folder`.
  void OfferFolders(int folder);

  QComboBox* kind_box() const { return kind_; }
  QComboBox* choice_box() const { return choice_; }
  QPushButton* ok_button() const { return ok_; }
  // The lines to set: of money in (true) or out.
  bool income() const;
  int number() const;  // 0 when none is chosen

 private:
  void KindChosen();

  const ChoiceLists& lists_;
  QLabel* kind_label_;
  QComboBox* kind_;
  QLabel* choice_label_;
  QComboBox* choice_;
  QPushButton* ok_;
  bool accounts_ = false;
};

}  // namespace kpr
