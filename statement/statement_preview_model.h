// The preview grid's rows: one a statement line, its cells made only when
// the view asks, so a statement of a hundred thousand lines shows at once.
// The model owns the preview being worked on and what the user changed in
// it by hand (ticks, accounts, folders), which survives a rebuild of the
// preview after the rules change.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "statement/choice_lists.h"
#include "statement/statement_preview.h"

namespace kpr {

class StatementPreviewModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    kTick, kDate, kPayee, kAmount, kBecomes, kAccount, kFolder, kCheck, kMemo, kStatus, kReason,
    kColumnCount
  };

  struct Counts {
    long lines = 0, fresh = 0, duplicates = 0, need_account = 0, unreadable = 0;
    long ticked = 0, ticked_need_account = 0;
  };

  explicit StatementPreviewModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The lists name the accounts and folders; REQUIRES: it outlives the model.
  void set_lists(const ChoiceLists* lists) { lists_ = lists; }

  // Shows a fresh preview. With keep_hand, a line that was in the preview
  // before (the same file line, date, amount and payee) keeps what the
  // user set on it by hand.
  void SetPreview(StatementPreview preview, bool keep_hand);
  const StatementPreview& preview() const { return preview_; }
  const PreviewLine& line(int row) const { return preview_.lines[static_cast<size_t>(row)]; }

  // Ticks every given row, or unticks them all when all are ticked.
  void ToggleTicks(const std::vector<int>& rows);
  void SetTicked(int row, bool ticked);
  // Gives the rows of money in (income) or out the account; the others
  // are left alone. Returns how many changed.
  int SetAccount(const std::vector<int>& rows, bool income, int account);
  int SetFolder(const std::vector<int>& rows, int folder);

  Counts counts() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // Ticks, accounts or folders changed (the counts may have).
  void LinesChanged();

 private:
  enum Hand : uint8_t { kHandTick = 1, kHandAccount = 2, kHandFolder = 4 };
  QVariant Display(const PreviewLine& p, int column) const;
  void RowsChanged(const std::vector<int>& rows);

  const ChoiceLists* lists_ = nullptr;
  StatementPreview preview_;
  std::vector<uint8_t> hand_;  // by line: what the user set
};

}  // namespace kpr
