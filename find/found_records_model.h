// The rows of the Find window: the records a search found, made into cells
// only as the view asks for them (a search may find a million), sortable
// by any column.
#pragma once

#include <QAbstractTableModel>
#include <memory>

#include "data/found_records.h"

namespace kpr {

class FoundRecordsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kDate, kKind, kAccount, kFolder, kCheck, kAmount, kText, kColumns };

  explicit FoundRecordsModel(QObject* parent = nullptr);

  // Shows these rows (sorted as the model is sorted); null shows none.
  void SetFound(std::shared_ptr<FoundRecords> found);
  const FoundRecords* found() const { return found_.get(); }
  // The record of a row.
  FoundRecord RecordAt(int row) const;
  int sort_column() const { return sort_column_; }
  Qt::SortOrder sort_order() const { return sort_order_; }
  // The column rows are sorted by, as FoundRecords::Sort names it (so a
  // search can sort its rows before they are shown).
  FoundColumn sort_key() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  std::shared_ptr<FoundRecords> found_;
  int sort_column_ = kDate;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  mutable int cached_row_ = -1;
  mutable FoundRecord cached_;
};

}  // namespace kpr
