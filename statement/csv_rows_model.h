// The mapping step's sample of a CSV file: its first rows as the layout
// reads them, each column headed by its number, the name the file gives
// it and what it is mapped to, so the user sees at once which column is
// what.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "statement/csv_statement.h"

namespace kpr {

// The roles a column can be mapped to, in the order the mapping step
// lists them, with their names there.
struct CsvRole {
  const char* name;
  int CsvColumns::*column;
};
inline constexpr CsvRole kCsvRoles[] = {
    {"Date", &CsvColumns::date},           {"Payee/Description", &CsvColumns::payee},
    {"Memo", &CsvColumns::memo},           {"Check number", &CsvColumns::check},
    {"Amount", &CsvColumns::amount},       {"Debit", &CsvColumns::debit},
    {"Credit", &CsvColumns::credit},       {"Transaction id", &CsvColumns::id},
};

class CsvRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CsvRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The rows shown; with `header`, the first of them names the columns.
  void SetRows(std::vector<CsvRow> rows, bool header);
  void SetColumns(const CsvColumns& columns);

  // How many columns the rows have (the widest row's cells).
  int width() const { return width_; }
  // The name the file's header gives column n (1-based); "" without one.
  QString HeaderName(int column) const;
  // What column n is mapped to ("Date, Amount"); "" when nothing.
  QString RolesOf(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<CsvRow> rows_;
  bool header_ = true;
  int width_ = 0;
  CsvColumns columns_;
};

}  // namespace kpr
