// One of the two charts of accounts, chosen by AccountKind: the expense
// chart (ACC, whose records follow into EXP5) or the income chart (ACCI,
// followed by INC5). Gives the chart's table, fields, records and the
// texts that differ between the charts.
#pragma once

#include <QString>

#include "data/data_store.h"

namespace kpr {

// Which chart of accounts an operation works on.
enum class AccountKind { kExpense, kIncome };

class AccountChart {
 public:
  explicit AccountChart(AccountKind kind) : expense_(kind == AccountKind::kExpense) {}

  bool expense() const { return expense_; }
  // REQUIRES: the chart's table open.
  RecordTable table(DataStore& store) const {
    return expense_ ? store.expense_accounts() : store.income_accounts();
  }
  const DataStore::AccountFields& fields(const DataStore& store) const {
    return expense_ ? store.acc_f() : store.acci_f();
  }
  bool Open(DataStore& store) const;
  // The current account record; the account into the current record.
  AccountRecord Load(const DataStore& store) const;
  [[nodiscard]] Status Store(DataStore& store, const AccountRecord& account) const;

  // Opens the records that carry this chart's accounts (EXP5 or INC5);
  // returns the table and the field number of its account field.
  RecordTable OpenRecords(DataStore& store, int* account_field) const;
  // Closes them again, with the exit test.
  void CloseRecords(DataStore& store) const;

  // Texts.
  QString FlagHeading() const { return expense_ ? "Deduct" : "Taxable"; }
  QString FlagCaption() const { return expense_ ? "Tax Deductible" : "Taxable"; }
  QString RenumberPiece() const;
  QString MergePiece() const;
  QString DeleteWarning() const;

 private:
  bool expense_;
};

}  // namespace kpr
