/*
 * Lists the import rules in a read-only, single-selection grid and lets the user add, edit, delete
 * and reorder them, storing each change through StatementTables at once. Buttons, double-clicks
 * and keys in the grid all lead to AddClicked, EditClicked, DeleteClicked or MoveClicked. Add and
 * Edit go through EditAndStore, which runs the rule editor modally; Delete and Move go through
 * Done. After every store attempt, Reload rereads all rules into rules_ and rebuilds the model
 * with RuleCells, so grid row i is always rules_[i]. changed_ records whether any store succeeded.
 */
#include "statement/import_rules_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "data/data_store.h"
#include "forms/pick_list_model.h"
#include "statement/import_rule_dialog.h"
#include "statement/import_rules.h"
#include "statement/statement_help.h"

namespace kpr {
namespace {

// Builds the amount cell from the optional bounds: both give "min to max", only a minimum gives
// "from min", only a maximum gives "up to max", and neither gives "any". Trimming removes the
// padding of the fixed-width format.
QString Amounts(const ImportRuleRecord& r) {
  auto text = [](const Money& m) { return m.ToText("%12.2n").trimmed(); };
  if (r.AmtMin && r.AmtMax) return text(*r.AmtMin) + " to " + text(*r.AmtMax);
  if (r.AmtMin) return "from " + text(*r.AmtMin);
  if (r.AmtMax) return "up to " + text(*r.AmtMax);
  return "any";
}

}  // namespace

QStringList RuleCells(const ImportRuleRecord& r, const ChoiceLists& lists) {
  // Any MatchHow other than 'S' or 'P' shows as "contains".
  const QString how = r.MatchHow == 'S' ? "starts with" : r.MatchHow == 'P' ? "pattern" : "contains";
  // The cell order must match the column headers given to PickListModel in the constructor. The
  // last cell, recno, lands in column 8, which is hidden.
  return {r.RuleName,
          how,
          r.Pattern,
          r.Kind == 'I' ? "Income" : "Expense",
          Amounts(r),
          lists.AccountText(r.Kind == 'I', r.AccNo),
          r.FolNo == 0 ? QString("(the import's)") : lists.FolderText(r.FolNo),
          r.PayText.isEmpty() ? QString("(as on the statement)") : r.PayText,
          QString::number(r.recno)};
}

ImportRulesDialog::ImportRulesDialog(DataStore& store, const ChoiceLists& lists, QWidget* parent)
    : QDialog(parent), store_(store), lists_(lists) {
  setObjectName("TImportRulesF");
  setWindowTitle("Import Rules");
  resize(900, 420);
  model_ = new PickListModel({"Name", "Match", "Pattern", "Kind", "Amounts", "Account", "Folder",
                              "Payee", "Record"},
                             this);
  grid_ = new QTableView(this);
  grid_->setObjectName("GridRules");
  grid_->setAccessibleName("Rules, in the order they apply");
  grid_->setModel(model_);
  // The record number stays in the model but is not shown.
  grid_->setColumnHidden(8, true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setTabKeyNavigation(false);
  grid_->setWordWrap(false);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setStretchLastSection(false);
  // Widths for the eight visible columns only.
  const int widths[] = {130, 80, 150, 70, 110, 150, 120, 150};
  for (int c = 0; c < 8; ++c) grid_->setColumnWidth(c, widths[c]);
  // Lets eventFilter turn Return/Enter, Insert and Delete in the grid into Edit, Add and Delete.
  grid_->installEventFilter(this);

  auto button = [this](const char* text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // With auto-default off, Enter does not press a focused button.
    b->setAutoDefault(false);
    return b;
  };
  add_ = button("Add", "BtnAdd");
  edit_ = button("Edit", "BtnEdit");
  delete_ = button("Delete", "BtnDelete");
  up_ = button("Move Up", "BtnMoveUp");
  down_ = button("Move Down", "BtnMoveDown");
  QPushButton* close = button("Close", "BtnClose");
  QPushButton* help = MakeHelpButton(this, [this] { emit HelpRequested(kStatementHelpTopic); });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, edit_, delete_, up_, down_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  QWidget* order[] = {grid_, add_, edit_, delete_, up_, down_, close, help};
  // Starts at 1 so each widget is chained after the one before it.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(add_, &QPushButton::clicked, this, &ImportRulesDialog::AddClicked);
  connect(edit_, &QPushButton::clicked, this, &ImportRulesDialog::EditClicked);
  connect(delete_, &QPushButton::clicked, this, &ImportRulesDialog::DeleteClicked);
  connect(up_, &QPushButton::clicked, this, [this] { MoveClicked(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { MoveClicked(1); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(grid_, &QTableView::doubleClicked, this, &ImportRulesDialog::EditClicked);
  // Keeps the enabled state of Edit, Delete, Up and Down in step with the current row.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &ImportRulesDialog::EnableButtons);
  Reload();
}

// A failed load warns but still replaces rules_ with whatever LoadRules left in the vector.
// Selection is reset to row 0, so callers that want another row must set it afterwards.
bool ImportRulesDialog::Reload() {
  std::vector<ImportRuleRecord> rules;
  const Status s = StatementTables(store_).LoadRules(&rules);
  if (!s.ok()) store_.ui().Warn(QString::fromStdString(s.message()));
  rules_ = std::move(rules);
  std::vector<QStringList> rows;
  for (const ImportRuleRecord& r : rules_) rows.push_back(RuleCells(r, lists_));
  model_->SetRows(std::move(rows));
  set_current_row(0);
  return s.ok();
}

int ImportRulesDialog::current_row() const {
  const QModelIndex i = grid_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ImportRulesDialog::set_current_row(int row) {
  // Clamps to the last row. For example, after deleting row 2 of three, the two remaining rows
  // clamp it to 1. An empty model gives -1 and selects nothing, but the buttons are still
  // refreshed.
  row = std::min(row, model_->rowCount() - 1);
  if (row >= 0) {
    grid_->selectRow(row);
    grid_->setCurrentIndex(model_->index(row, 0));
  }
  EnableButtons();
}

// Up is disabled on the first row and Down on the last. Edit and Delete need a current row.
void ImportRulesDialog::EnableButtons() {
  const int row = current_row();
  const int count = model_->rowCount();
  edit_->setEnabled(row >= 0);
  delete_->setEnabled(row >= 0);
  up_->setEnabled(row > 0);
  down_->setEnabled(row >= 0 && row + 1 < count);
}

// Returns false on cancel or on a store failure, leaving the grid unreloaded. On success it
// reloads and selects the row whose recno matches the stored rule, so the selection follows that
// rule.
bool ImportRulesDialog::EditAndStore(ImportRuleRecord rule) {
  ImportRuleDialog editor(store_.ui(), lists_, this);
  // Passes the editor's help requests on to this dialog's listeners.
  connect(&editor, &ImportRuleDialog::HelpRequested, this, &ImportRulesDialog::HelpRequested);
  editor.SetRule(rule);
  if (store_.ui().RunModal(&editor) != QDialog::Accepted) return false;
  rule = editor.rule();
  const Status s = StatementTables(store_).StoreRule(&rule);
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
    return false;
  }
  changed_ = true;
  Reload();
  for (size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].recno == rule.recno) set_current_row(static_cast<int>(i));
  }
  return true;
}

// A default-constructed record is edited as the new rule.
void ImportRulesDialog::AddClicked() { EditAndStore(ImportRuleRecord()); }

void ImportRulesDialog::EditClicked() {
  const int row = current_row();
  if (row >= 0) EditAndStore(rules_[static_cast<size_t>(row)]);
}

void ImportRulesDialog::DeleteClicked() {
  const int row = current_row();
  if (row < 0) return;
  // The reference into rules_ is used only before Done's Reload replaces the vector.
  const ImportRuleRecord& rule = rules_[static_cast<size_t>(row)];
  if (!store_.ui().AskYesNo("Delete the rule " + RuleLabel(rule) + "?")) return;
  Done(StatementTables(store_).DeleteRule(rule.recno), row);
}

void ImportRulesDialog::MoveClicked(int step) {
  // A step that would cross either end does nothing; for example, row 0 with step -1 gives other
  // -1.
  const int row = current_row(), other = row + step;
  if (row < 0 || other < 0 || other >= static_cast<int>(rules_.size())) return;
  // The selection follows the moved rule to `other`.
  Done(StatementTables(store_).SwapRules(rules_[static_cast<size_t>(row)].recno,
                                         rules_[static_cast<size_t>(other)].recno),
       other);
}

// Reloads whether or not the store succeeded, so the grid always shows what is stored. Focus then
// returns to the grid.
void ImportRulesDialog::Done(const Status& s, int row) {
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
  } else {
    changed_ = true;
  }
  Reload();
  set_current_row(row);
  grid_->setFocus();
}

// Acts only on key presses in the grid. Handled keys return true, so the table does not also
// process them.
bool ImportRulesDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        EditClicked();
        return true;
      case Qt::Key_Insert:
        AddClicked();
        return true;
      case Qt::Key_Delete:
        DeleteClicked();
        return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kpr
