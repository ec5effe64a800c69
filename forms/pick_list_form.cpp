/*
 * Runs a modal pick list: the constructor builds a read-only, single-row-selection grid over a
 * PickListModel with Select, New and Exit buttons beneath it. A subclass fills the grid in
 * FormShow, which showEvent runs under a wait cursor, by calling Fill or FillFrom. Each way out
 * writes the caller's selection reference and then calls accept(): the picked row's record number,
 * 0 for New, -1 for Exit. Return and Enter in the grid reach PickRow through the event filter, and
 * double clicks reach it through the grid's signal.
 */
#include "forms/pick_list_form.h"

#include <QApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "forms/pick_list_model.h"

namespace kpr {

PickListForm::PickListForm(const QString& object_name, const QString& caption,
                           const QString& help_topic, QSize size, int grid_width,
                           std::vector<Column> columns, int& selection, QWidget* parent)
    : QDialog(parent), selection_(selection) {
  setObjectName(object_name);
  setWindowTitle(caption);
  resize(size);
  QStringList headings;
  for (const Column& c : columns) headings << c.heading;
  model_ = new PickListModel(headings, this);
  grid_ = new QTableView(this);
  grid_->setObjectName("StringGrid1");
  grid_->setAccessibleName(caption);
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid for the buttons instead of walking its cells.
  grid_->setTabKeyNavigation(false);
  grid_->verticalHeader()->hide();
  // Each row is the grid font's height plus 6 pixels, so row height follows the font rather than a
  // fixed pixel count.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setHighlightSections(false);
  grid_->setFixedWidth(grid_width);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QHeaderView* header = grid_->horizontalHeader();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const Column& c = columns[static_cast<size_t>(i)];
    // A column is as wide as the larger of the requested width and its heading plus a 12-pixel
    // margin: width 40 with a 60-pixel heading gives 72.
    int width = std::max(c.width, header->fontMetrics().horizontalAdvance(c.heading) + 12);
    if (c.fit != nullptr) {
      width = std::max(width, grid_->fontMetrics().horizontalAdvance(c.fit) + 12);
    }
    grid_->setColumnWidth(i, width);
    if (c.stretch) header->setSectionResizeMode(i, QHeaderView::Stretch);
    if (c.amount) model_->MarkAmount(i);
  }
  // The last column carries the record number, which PickRow reads through Qt::UserRole rather
  // than from a visible cell.
  grid_->setColumnHidden(static_cast<int>(columns.size()) - 1, true);
  // The filter sees the grid's keys before the grid does, which lets Return pick a row instead of
  // moving the current cell.
  grid_->installEventFilter(this);
  connect(grid_, &QTableView::doubleClicked, this, [this] { PickRow(); });

  // Made after the grid, so that Tab goes from the grid to Select, New, Exit.
  select_ = new QPushButton("Select", this);
  add_ = new QPushButton("New", this);
  exit_ = new QPushButton("Exit", this);
  NameButtons("BtnSelect", "BtnNew", "BtnExit");
  // Not auto-default, so a button reached by Tab does not become the dialog's default button for
  // Return.
  for (QPushButton* b : {select_, add_, exit_}) b->setAutoDefault(false);
  connect(select_, &QPushButton::clicked, this, [this] { PickRow(); });
  connect(add_, &QPushButton::clicked, this, [this] { BtnNewClick(); });
  connect(exit_, &QPushButton::clicked, this, [this] { BtnExitClick(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [this, help_topic] { emit HelpRequested(help_topic); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {select_, add_, exit_}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1, Qt::AlignHCenter);
  layout->addLayout(buttons);
}

void PickListForm::NameButtons(const char* select, const char* add, const char* exit) {
  select_->setObjectName(select);
  add_->setObjectName(add);
  exit_->setObjectName(exit);
}

void PickListForm::AllowNew(bool allowed) { add_->setEnabled(allowed); }

// The match is made on text: a selection of 17 looks for a row whose last cell is exactly "17",
// and when several rows match, the last one wins; with no match the first row is current.
void PickListForm::Fill(std::vector<QStringList> rows) {
  const QString wanted = QString::number(selection_);
  int current = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].last() == wanted) current = static_cast<int>(i);
  }
  // Taken before the move, because rows is empty once SetRows has it.
  const bool any = !rows.empty();
  model_->SetRows(std::move(rows));
  select_->setEnabled(any);
  // With no rows, both Select and the grid are disabled, so PickRow cannot run from them; New and
  // Exit stay usable.
  grid_->setEnabled(any);
  if (any) set_current_row(current);
}

void PickListForm::FillFrom(int count, std::function<QStringList(int)> source, int current) {
  model_->SetSource(count, std::move(source));
  select_->setEnabled(count > 0);
  grid_->setEnabled(count > 0);
  if (count > 0) set_current_row(current);
}

int PickListForm::current_row() const {
  const QModelIndex i = grid_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// Sets the current index, selects the whole row and scrolls it into view; all three are needed
// because the grid's current cell and its selection are kept apart.
void PickListForm::set_current_row(int row) {
  const QModelIndex i = model_->index(row, 0);
  grid_->setCurrentIndex(i);
  grid_->selectRow(row);
  grid_->scrollTo(i);
}

void PickListForm::PickRow() {
  const int row = current_row();
  // The guard returns without closing the dialog when nothing is current or the row is gone after
  // a refill.
  if (row < 0 || row >= model_->rowCount()) return;
  // Column 0 is enough, because the model gives the record number under Qt::UserRole for every
  // cell of a row.
  const QVariant recno = model_->data(model_->index(row, 0), Qt::UserRole);
  selection_ = recno.isValid() ? recno.toInt() : 0;
  accept();
}

void PickListForm::BtnNewClick() {
  selection_ = 0;
  accept();
}

void PickListForm::BtnExitClick() {
  selection_ = -1;
  accept();
}

// Escape and the close box therefore end in accept() with the selection at -1, so the dialog's
// result is Accepted on every exit.
void PickListForm::reject() { BtnExitClick(); }

void PickListForm::showEvent(QShowEvent* event) {
  // The base handler runs first; the wait cursor then covers only FormShow's reading of the table,
  // and the grid takes the focus last so the arrows work at once.
  QDialog::showEvent(event);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FormShow();
  QApplication::restoreOverrideCursor();
  grid_->setFocus();
}

bool PickListForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      PickRow();
      // Consumed here, so the grid never sees the key.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kpr
