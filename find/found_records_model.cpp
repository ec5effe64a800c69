/*
 * Serves the found records to a table view one cell at a time, reading a record only when the view
 * asks for one of its cells. SetFound and sort both sort the shared FoundRecords in place by the
 * column and order last chosen, so the rows of a new search arrive in the order the user picked. A
 * one-record cache keeps the last row read, because the view asks for each column of a row in
 * turn; every reset or re-sort empties it.
 */
#include "find/found_records_model.h"

#include "text/locale_formats.h"

namespace kpr {
namespace {

// Indexed by Column in the same order; headerData checks the range before reading it.
const char* const kHeadings[] = {"Date", "Kind", "Account", "Folder", "Check", "Amount",
                                 "Payee / Description"};

// Maps a view column to the key FoundRecords::Sort takes; any other value, kColumns included,
// sorts by date.
FoundColumn ColumnOf(int column) {
  switch (column) {
    case FoundRecordsModel::kKind: return FoundColumn::kKind;
    case FoundRecordsModel::kAccount: return FoundColumn::kAccount;
    case FoundRecordsModel::kFolder: return FoundColumn::kFolder;
    case FoundRecordsModel::kCheck: return FoundColumn::kCheck;
    case FoundRecordsModel::kAmount: return FoundColumn::kAmount;
    case FoundRecordsModel::kText: return FoundColumn::kText;
    default: return FoundColumn::kDate;
  }
}

}  // namespace

FoundRecordsModel::FoundRecordsModel(QObject* parent) : QAbstractTableModel(parent) {}

void FoundRecordsModel::SetFound(std::shared_ptr<FoundRecords> found) {
  beginResetModel();
  found_ = std::move(found);
  // Sorted before endResetModel, so the view never sees the new rows unsorted.
  if (found_ != nullptr) found_->Sort(ColumnOf(sort_column_), sort_order_ == Qt::DescendingOrder);
  // The cached record belongs to the old rows; -1 matches no row, so the next read fetches afresh.
  cached_row_ = -1;
  endResetModel();
}

FoundColumn FoundRecordsModel::sort_key() const { return ColumnOf(sort_column_); }

// Expects found_ set and row in range, with no check. Reading the seven cells of row 5 fetches it
// once and returns the copy six more times.
FoundRecord FoundRecordsModel::RecordAt(int row) const {
  if (row != cached_row_) {
    cached_ = found_->at(static_cast<size_t>(row));
    cached_row_ = row;
  }
  return cached_;
}

int FoundRecordsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || found_ == nullptr ? 0 : static_cast<int>(found_->size());
}

int FoundRecordsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant FoundRecordsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || found_ == nullptr) return {};
  if (role == Qt::TextAlignmentRole) {
    // The number columns are right-aligned so their digits line up; date, kind and text stay left.
    const bool right = index.column() == kAmount || index.column() == kCheck ||
                       index.column() == kAccount || index.column() == kFolder;
    return QVariant::fromValue(Qt::Alignment(right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole) return {};
  const FoundRecord r = RecordAt(index.row());
  switch (index.column()) {
    case kDate: return r.date.isValid() ? r.date.toString(LocaleFormats::ShortDateFormat()) : QString();
    case kKind: return QString(r.kind == EntryKind::kIncome ? "Income" : "Expense") + (r.archived ? " (archived)" : "");
    case kAccount: return r.account;
    case kFolder: return r.folder;
    // A check of 0 means no check and shows an empty cell, not "0".
    case kCheck: return r.check != 0 ? QVariant(r.check) : QVariant(QString());
    // The padding to 12 is trimmed away; the alignment role places the text instead.
    case kAmount: return r.amount.ToText("%12.2n").trimmed();
    // Text "Rent" with memo "March" shows "Rent  (March)".
    case kText: return r.memo.isEmpty() ? r.text : r.text + "  (" + r.memo + ")";
    default: return {};
  }
}

QVariant FoundRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString(kHeadings[section]);
  // Only the amount heading is right-aligned, though four columns' cells are.
  if (role == Qt::TextAlignmentRole && section == kAmount) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  }
  return {};
}

void FoundRecordsModel::sort(int column, Qt::SortOrder order) {
  // An out-of-range column, such as -1, is ignored and the old sort stays.
  if (column < 0 || column >= kColumns) return;
  // Kept even while there are no rows, so the next SetFound sorts by it.
  sort_column_ = column;
  sort_order_ = order;
  if (found_ == nullptr) return;
  // The rows stay the same and only their order changes, so a layout change is signalled rather
  // than a reset.
  emit layoutAboutToBeChanged();
  found_->Sort(ColumnOf(column), order == Qt::DescendingOrder);
  // Row numbers now name other records, so the cache is emptied.
  cached_row_ = -1;
  emit layoutChanged();
}

}  // namespace kpr
