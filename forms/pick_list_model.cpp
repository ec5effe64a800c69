/*
 * Holds a pick list's rows either as a vector or as a count plus a function that makes a row from
 * its index, and resets the model at each switch so that attached views fetch everything again.
 * row() serves both kinds: the vector through a bounds-checked at(), the source through a one-row
 * cache. data() calls row() once per cell, so the cache spares the source repeated work while the
 * view draws the columns of one row. Columns marked by MarkAmount are right-aligned in both cells
 * and headings.
 */
#include "forms/pick_list_model.h"

#include <stdexcept>

namespace kpr {

void PickListModel::SetRows(std::vector<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // Clearing the source makes row() read the vector.
  source_ = nullptr;
  count_ = static_cast<int>(rows_.size());
  // Any cached row belongs to the old rows, so it is dropped.
  cached_ = -1;
  endResetModel();
}

void PickListModel::SetSource(int count, std::function<QStringList(int)> source) {
  beginResetModel();
  rows_.clear();
  source_ = std::move(source);
  count_ = count;
  cached_ = -1;
  endResetModel();
}

QStringList PickListModel::row(int i) const {
  if (!source_) return rows_.at(static_cast<size_t>(i));
  // The source is never asked for an index outside 0..count-1; out-of-range rows throw, as at()
  // does in the vector case.
  if (i < 0 || i >= count_) throw std::out_of_range("pick list row");
  // Drawing the four cells of row 5 calls the source once; moving to another row replaces the
  // cache.
  if (i != cached_) {
    cache_ = source_(i);
    cached_ = i;
  }
  return cache_;
}

void PickListModel::SetHeading(int column, const QString& text) {
  headings_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void PickListModel::MarkAmount(int column) {
  // The vector grows only as far as the highest marked column; columns past its end read as not
  // amounts.
  if (column >= static_cast<int>(amounts_.size())) amounts_.resize(static_cast<size_t>(column) + 1);
  amounts_[static_cast<size_t>(column)] = true;
}

QVariant PickListModel::Alignment(int column) const {
  const bool amount = column >= 0 && column < static_cast<int>(amounts_.size()) &&
                      amounts_[static_cast<size_t>(column)];
  if (!amount) return {};
  return QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
}

int PickListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : count_;
}

int PickListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headings_.size());
}

QVariant PickListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::UserRole) {
    bool ok = false;
    const int recno = row(index.row()).last().toInt(&ok);
    // A last cell that does not parse as an integer gives an invalid QVariant, which PickRow turns
    // into 0.
    return ok ? QVariant(recno) : QVariant();
  }
  if (role == Qt::TextAlignmentRole) return Alignment(index.column());
  if (role != Qt::DisplayRole) return {};
  // QStringList::value gives an empty string for a column the row lacks, so short rows draw blank
  // cells.
  return row(index.row()).value(index.column());
}

QVariant PickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole) return Alignment(section);
  if (role != Qt::DisplayRole) return {};
  return headings_.value(section);
}

}  // namespace kpr
