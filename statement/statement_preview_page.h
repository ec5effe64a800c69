// The preview step of the statement import: every line as it would be
// imported, in a grid that stays quick at a hundred thousand lines, with
// what the user can change before importing: the tick (Space toggles the
// selected lines), the account or folder of the selected lines, a rule
// remembered from a line, and the rules themselves, after which the
// preview is made again, keeping what was set by hand. Lines that could
// not be read are listed below the grid; a line above it counts them all.
#pragma once

#include <QWidget>
#include <vector>

#include "statement/choice_lists.h"
#include "statement/statement.h"

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class QTableView;

namespace kpr {

class DataStore;
class StatementPreviewModel;

class StatementPreviewPage : public QWidget {
  Q_OBJECT
 public:
  // REQUIRES: lists outlive the page.
  StatementPreviewPage(DataStore& store, const ChoiceLists& lists, QWidget* parent = nullptr);

  // Previews the statement with every line in `folder` unless a rule says
  // otherwise (PreviewStatement); what was set by hand before is
  // forgotten. REQUIRES: no table open.
  [[nodiscard]] Status Build(Statement statement, int folder);
  // Previews it again after the rules changed, keeping ticks, accounts and
  // folders set by hand on lines still there; a failure is warned of and
  // the preview stays as it was.
  void Rebuild();

  StatementPreviewModel* model() const { return model_; }
  QTableView* grid() const { return grid_; }
  QLabel* counts_label() const { return counts_; }
  QListView* problems_view() const { return problems_; }
  QStringListModel* problems_model() const { return problem_lines_; }
  QPushButton* set_account_button() const { return set_account_; }
  QPushButton* set_folder_button() const { return set_folder_; }
  QPushButton* remember_button() const { return remember_; }
  QPushButton* rules_button() const { return rules_; }

  // The rows chosen: the selected ones, else the current one.
  std::vector<int> ChosenRows() const;
  void SetAccountClicked();
  void SetFolderClicked();
  // A rule made from the current line, through the rule editor.
  void RememberClicked();
  void RulesClicked();
  // The count line, as shown: "12 lines: 8 new, 2 duplicates, ...".
  QString CountText() const;

 signals:
  void HelpRequested(const QString& topic);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCounts();
  void ShowProblems();

  DataStore& store_;
  const ChoiceLists& lists_;
  Statement statement_;
  int folder_ = 0;
  StatementPreviewModel* model_;
  QTableView* grid_;
  QLabel* counts_;
  QPushButton* set_account_;
  QPushButton* set_folder_;
  QPushButton* remember_;
  QPushButton* rules_;
  QLabel* problems_label_;
  QListView* problems_;
  QStringListModel* problem_lines_;
};

}  // namespace kpr
