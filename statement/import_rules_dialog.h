// The rules manager (TImportRulesF, "Import Rules"): the rules in the
// order they apply, and Add, Edit, Delete (after asking), Move Up and Move
// Down, each stored in STMRULE at once. Enter in the list edits its rule,
// Insert adds one, Delete deletes; Escape closes.
#pragma once

#include <QDialog>
#include <vector>

#include "data/statement_tables.h"
#include "statement/choice_lists.h"

class QPushButton;
class QTableView;

namespace kpr {

class DataStore;
class PickListModel;

class ImportRulesDialog : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: lists outlive the dialog; no table open.
  ImportRulesDialog(DataStore& store, const ChoiceLists& lists, QWidget* parent = nullptr);

  // Reads the rules; false (after a warning) when they cannot be read.
  bool Reload();
  const std::vector<ImportRuleRecord>& rules() const { return rules_; }
  // Whether a rule was added, changed, deleted or moved.
  bool changed() const { return changed_; }

  QTableView* grid() const { return grid_; }
  PickListModel* model() const { return model_; }
  int current_row() const;
  void set_current_row(int row);

  void AddClicked();
  void EditClicked();
  void DeleteClicked();
  void MoveClicked(int step);  // -1 up, +1 down

 signals:
  void HelpRequested(const QString& topic);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs the editor on `rule` and stores what it returns.
  bool EditAndStore(ImportRuleRecord rule);
  void Done(const Status& s, int row);
  void EnableButtons();

  DataStore& store_;
  const ChoiceLists& lists_;
  std::vector<ImportRuleRecord> rules_;
  bool changed_ = false;
  QTableView* grid_;
  PickListModel* model_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
};

// A rule as one line of the list: name, match, pattern, kind, amounts,
// account, folder, payee text.
QStringList RuleCells(const ImportRuleRecord& rule, const ChoiceLists& lists);

}  // namespace kpr
