/*
 * Lays out the preview step: the count label, the grid over a StatementPreviewModel, four buttons
 * and the list of unreadable lines, and connects them. Build runs PreviewStatement and installs
 * the result fresh. Rebuild runs it again on the kept statement_ and folder_ and passes keep_hand,
 * so hand-set values survive; RememberClicked and RulesClicked call it after the rules change. The
 * buttons and the Space key act on ChosenRows through the model's setters, whose LinesChanged
 * signal refreshes the count label.
 */
#include "statement/statement_preview_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "data/data_store.h"
#include "statement/import_rule_dialog.h"
#include "statement/import_rules_dialog.h"
#include "statement/line_choice_dialog.h"
#include "statement/statement_preview_model.h"

namespace kpr {
namespace {

QString Plural(long n, const char* one, const char* many) {
  // Only exactly 1 is singular: 0 gives "0 lines".
  return QString::number(n) + " " + (n == 1 ? one : many);
}

}  // namespace

StatementPreviewPage::StatementPreviewPage(DataStore& store, const ChoiceLists& lists, QWidget* parent)
    : QWidget(parent), store_(store), lists_(lists), model_(new StatementPreviewModel(this)) {
  setObjectName("StatementPreviewPage");
  model_->set_lists(&lists_);
  counts_ = new QLabel(this);
  counts_->setObjectName("LabelCounts");
  grid_ = new QTableView(this);
  grid_->setObjectName("GridPreview");
  grid_->setAccessibleName("Statement lines");
  grid_->setAccessibleDescription("Space ticks or unticks the selected lines");
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setTabKeyNavigation(false);
  grid_->setWordWrap(false);
  // Rows of one height: the view never measures a hundred thousand of them.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A fixed height of the font's height plus 6 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setStretchLastSection(true);
  const QFontMetrics m = grid_->fontMetrics();
  // The width of n letters 'n', used as an average character width for the text columns.
  auto chars = [&m](int n) { return m.horizontalAdvance(QString(n, 'n')); };
  using C = StatementPreviewModel;
  // The reason column gets no width here because the last section stretches to fill the rest.
  const std::pair<int, int> widths[] = {
      {C::kTick, m.horizontalAdvance("Import") + 16}, {C::kDate, m.horizontalAdvance("00/00/00") + 14},
      {C::kPayee, chars(22)}, {C::kAmount, m.horizontalAdvance("-00,000.00") + 14},
      {C::kBecomes, m.horizontalAdvance("Expense") + 14}, {C::kAccount, chars(19)},
      {C::kFolder, chars(11)}, {C::kCheck, m.horizontalAdvance("Check") + 14},
      {C::kMemo, chars(14)}, {C::kStatus, m.horizontalAdvance("needs account") + 14}};
  for (auto [column, width] : widths) grid_->setColumnWidth(column, width);
  // Lets eventFilter see Space before the grid handles it.
  grid_->installEventFilter(this);

  auto button = [this](const char* text, const char* name, const char* tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
  };
  set_account_ = button("Set Account...", "BtnSetAccount", "Give the selected lines an account");
  set_folder_ = button("Set Folder...", "BtnSetFolder", "Put the selected lines in a folder");
  remember_ = button("Remember", "BtnRemember",
                     "Make a rule from the current line, so that its payee goes to its account next time");
  rules_ = button("Rules...", "BtnRules", "Add, change, delete or reorder the import rules");
  problem_lines_ = new QStringListModel(this);
  problems_ = new QListView(this);
  problems_->setObjectName("ListProblems");
  problems_->setAccessibleName("Lines that could not be read");
  problems_->setModel(problem_lines_);
  problems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  problems_->setUniformItemSizes(true);
  problems_label_ = new QLabel("Lines that could not be read:", this);
  problems_label_->setBuddy(problems_);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {set_account_, set_folder_, remember_, rules_}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(counts_);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  layout->addWidget(problems_label_);
  layout->addWidget(problems_);
  QWidget* order[] = {grid_, set_account_, set_folder_, remember_, rules_, problems_};
  // Chains each widget in order to the next, from the grid to the problem list.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // SetPreview also emits LinesChanged, so the counts appear as soon as a preview is installed,
  // not only after edits.
  connect(model_, &StatementPreviewModel::LinesChanged, this, &StatementPreviewPage::ShowCounts);
  connect(set_account_, &QPushButton::clicked, this, &StatementPreviewPage::SetAccountClicked);
  connect(set_folder_, &QPushButton::clicked, this, &StatementPreviewPage::SetFolderClicked);
  connect(remember_, &QPushButton::clicked, this, &StatementPreviewPage::RememberClicked);
  connect(rules_, &QPushButton::clicked, this, &StatementPreviewPage::RulesClicked);
}

Status StatementPreviewPage::Build(Statement statement, int folder) {
  StatementPreview preview;
  // On failure this returns before statement_ and folder_ change, so the page keeps its previous
  // preview.
  KPR_RETURN_IF_ERROR(PreviewStatement(store_, statement, folder, &preview));
  statement_ = std::move(statement);
  folder_ = folder;
  // keep_hand is false, so values set by hand on an earlier statement are never carried over.
  model_->SetPreview(std::move(preview), /*keep_hand=*/false);
  ShowProblems();
  if (model_->rowCount() > 0) {
    // Putting the first line current and selected lets Set Account or Space act on it without a
    // click.
    grid_->setCurrentIndex(model_->index(0, StatementPreviewModel::kPayee));
    grid_->selectRow(0);
  }
  return Status::OK();
}

void StatementPreviewPage::Rebuild() {
  StatementPreview preview;
  const Status s = PreviewStatement(store_, statement_, folder_, &preview);
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
    return;
  }
  // Taken before the reset, which loses the current index, and restored below when the row still
  // exists.
  const int row = grid_->currentIndex().row();
  model_->SetPreview(std::move(preview), /*keep_hand=*/true);
  ShowProblems();
  if (row >= 0 && row < model_->rowCount()) {
    grid_->setCurrentIndex(model_->index(row, StatementPreviewModel::kPayee));
    grid_->selectRow(row);
  }
}

std::vector<int> StatementPreviewPage::ChosenRows() const {
  // Flags by row give the result in ascending order with no duplicates, even when ranges overlap.
  // A selection of rows 4 to 6 plus row 2 gives {2,4,5,6}.
  std::vector<char> chosen(static_cast<size_t>(model_->rowCount()), 0);
  // Ranges, not indexes: a selection of every line stays one range.
  for (const QItemSelectionRange& range : grid_->selectionModel()->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) chosen[static_cast<size_t>(r)] = 1;
  }
  std::vector<int> rows;
  for (size_t r = 0; r < chosen.size(); ++r) {
    if (chosen[r]) rows.push_back(static_cast<int>(r));
  }
  // With nothing selected, the current row alone is used.
  if (rows.empty() && grid_->currentIndex().isValid()) rows.push_back(grid_->currentIndex().row());
  return rows;
}

void StatementPreviewPage::SetAccountClicked() {
  const std::vector<int> rows = ChosenRows();
  if (rows.empty()) return;
  bool income = false, expense = false;
  // Records whether the chosen rows hold income lines, expense lines or both.
  for (int r : rows) (model_->line(r).income ? income : expense) = true;
  const auto none = [this](bool of_income) { return lists_.accounts(of_income).empty(); };
  // Refuses only when no kind present has any account. With income and expense lines, no income
  // accounts but some expense ones, the dialog still opens.
  if ((!income || none(true)) && (!expense || none(false))) {
    store_.ui().Inform(QString("There is no %1 account yet: set one up first.")
                           .arg(income && expense ? "income or expense" : income ? "income" : "expense"));
    return;
  }
  LineChoiceDialog ask(lists_, this);
  // The dialog starts on the first chosen row's account.
  ask.OfferAccounts(income, expense, model_->line(rows.front()).account);
  // Cancelling, or choosing number 0 (no account), changes nothing.
  if (store_.ui().RunModal(&ask) != QDialog::Accepted || ask.number() == 0) return;
  // The kind picked in the dialog decides which rows take the account; rows of the other kind keep
  // theirs.
  model_->SetAccount(rows, ask.income(), ask.number());
}

void StatementPreviewPage::SetFolderClicked() {
  const std::vector<int> rows = ChosenRows();
  if (rows.empty()) return;
  LineChoiceDialog ask(lists_, this);
  ask.OfferFolders(model_->line(rows.front()).folder);
  if (store_.ui().RunModal(&ask) != QDialog::Accepted || ask.number() == 0) return;
  // Cancel or 0 leaves folders alone; otherwise every chosen row gets the folder.
  model_->SetFolder(rows, ask.number());
}

void StatementPreviewPage::RememberClicked() {
  const QModelIndex current = grid_->currentIndex();
  if (!current.isValid()) return;
  const PreviewLine& p = model_->line(current.row());
  ImportRuleRecord rule;
  rule.MatchHow = 'C';
  // The pattern comes from the statement's payee, or its memo when the payee is empty, with blanks
  // collapsed and cut to 60 characters. The payee text is cut to 30.
  rule.Pattern = (p.source.payee.isEmpty() ? p.source.memo : p.source.payee).simplified().left(60);
  rule.Kind = p.income ? 'I' : 'E';
  rule.AccNo = p.account;
  rule.FolNo = p.folder;
  rule.PayText = p.payee.left(30);
  ImportRuleDialog editor(store_.ui(), lists_, this);
  // Help asked for inside the editor is passed on as this page's own signal.
  connect(&editor, &ImportRuleDialog::HelpRequested, this, &StatementPreviewPage::HelpRequested);
  editor.SetRule(rule);
  if (store_.ui().RunModal(&editor) != QDialog::Accepted) return;
  rule = editor.rule();
  // The rule is stored only after the editor is accepted. A failure is warned of and skips the
  // rebuild.
  const Status s = StatementTables(store_).StoreRule(&rule);
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
    return;
  }
  // Rebuilding applies the new rule to every line while keeping what was set by hand.
  Rebuild();
}

void StatementPreviewPage::RulesClicked() {
  ImportRulesDialog rules(store_, lists_, this);
  connect(&rules, &ImportRulesDialog::HelpRequested, this, &StatementPreviewPage::HelpRequested);
  store_.ui().RunModal(&rules);
  // Rebuilds only when the dialog reports a change, whatever button closed it.
  if (rules.changed()) Rebuild();
}

QString StatementPreviewPage::CountText() const {
  const StatementPreviewModel::Counts c = model_->counts();
  // Example: 11 rows plus 1 unreadable line, with 8 new, 2 duplicates, 1 needing an account and 10
  // ticked, gives "12 lines: 8 new, 2 duplicates, 1 needs an account, 1 could not be read. 10 are
  // ticked to be imported."
  return Plural(c.lines, "line", "lines") + ": " + QString::number(c.fresh) + " new, " +
         Plural(c.duplicates, "duplicate", "duplicates") + ", " +
         Plural(c.need_account, "needs an account", "need an account") + ", " +
         QString::number(c.unreadable) + " could not be read. " +
         (c.ticked == 1 ? QString("1 is ticked to be imported.")
                        : QString("%1 are ticked to be imported.").arg(c.ticked));
}

void StatementPreviewPage::ShowCounts() { counts_->setText(CountText()); }

void StatementPreviewPage::ShowProblems() {
  QStringList lines;
  for (const StatementProblem& p : model_->preview().problems) {
    // A problem without a positive line number is named "A transaction". A column is added only
    // when it is positive.
    QString where = p.line > 0 ? QString("Line %1").arg(p.line) : QString("A transaction");
    if (p.column > 0) where += QString(", column %1").arg(p.column);
    lines << where + ": " + p.reason;
  }
  problem_lines_->setStringList(lines);
  // As tall as its lines, up to four; a longer list scrolls.
  const int shown = std::clamp(static_cast<int>(lines.size()), 1, 4);
  // The row height is the larger of the first row's size hint and the font height plus 4, times 1
  // to 4 rows, plus both frames. An empty list is hidden below anyway.
  problems_->setFixedHeight(std::max(problems_->sizeHintForRow(0), problems_->fontMetrics().height() + 4) * shown + 2 * problems_->frameWidth() + 2);
  problems_label_->setVisible(!lines.isEmpty());
  problems_->setVisible(!lines.isEmpty());
}

bool StatementPreviewPage::eventFilter(QObject* watched, QEvent* event) {
  // Only a plain Space is taken; Space with any modifier goes on to the grid.
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    const std::vector<int> rows = ChosenRows();
    if (!rows.empty()) model_->ToggleTicks(rows);
    // Space is consumed even with no rows chosen, so the grid never acts on it itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kpr
