/*
 * Holds the sample rows of a CSV file for a Qt table view, showing each cell as text, the header
 * row in bold and mapped columns tinted. SetRows replaces the rows and works out the width from
 * the widest row. SetColumns swaps in the mapping and signals a repaint of every heading and cell,
 * because both the column headings and the tints come from RolesOf. Mapping columns are 1-based,
 * so the view's 0-based section n is asked about as n + 1.
 */
#include "statement/csv_rows_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace kpr {

void CsvRowsModel::SetRows(std::vector<CsvRow> rows, bool header) {
  beginResetModel();
  rows_ = std::move(rows);
  header_ = header;
  width_ = 0;
  // Rows can be ragged: the table takes the widest, and shorter rows show blanks in their extra
  // cells.
  for (const CsvRow& r : rows_) width_ = std::max(width_, static_cast<int>(r.cells.size()));
  endResetModel();
}

void CsvRowsModel::SetColumns(const CsvColumns& columns) {
  columns_ = columns;
  // With no columns, index(0, 0) would be invalid, so nothing is signalled.
  if (width_ > 0) {
    emit headerDataChanged(Qt::Horizontal, 0, width_ - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, width_ - 1));
  }
}

QString CsvRowsModel::HeaderName(int column) const {
  if (!header_ || rows_.empty() || column < 1) return QString();
  const std::vector<QString>& cells = rows_.front().cells;
  return column <= static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column - 1)].trimmed()
                                                  : QString();
}

QString CsvRowsModel::RolesOf(int column) const {
  QStringList roles;
  for (const CsvRole& r : kCsvRoles) {
    // Compares through a pointer to the CsvColumns member, so a column mapped to two roles lists
    // both, in kCsvRoles order.
    if (columns_.*r.column == column) roles << r.name;
  }
  return roles.join(", ");
}

int CsvRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CsvRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : width_;
}

QVariant CsvRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const CsvRow& row = rows_[static_cast<size_t>(index.row())];
  const bool names = header_ && index.row() == 0;
  switch (role) {
    case Qt::DisplayRole: {
      const size_t c = static_cast<size_t>(index.column());
      return c < row.cells.size() ? row.cells[c] : QString();
    }
    case Qt::FontRole:
      if (names) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      break;
    case Qt::BackgroundRole:
      // Mapped columns stand out from those the import leaves alone.
      if (!RolesOf(index.column() + 1).isEmpty()) return QColor(222, 235, 255);
      break;
  }
  return QVariant();
}

QVariant CsvRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) {
    // The file's own line numbers, as an error message names them.
    return section < rowCount() ? QVariant(rows_[static_cast<size_t>(section)].line) : QVariant();
  }
  const QString roles = RolesOf(section + 1);
  return QString::number(section + 1) + "\n" + (roles.isEmpty() ? QStringLiteral("(not used)") : roles);
}

}  // namespace kpr
