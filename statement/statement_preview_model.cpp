/*
 * Shows a StatementPreview as a flat table for a Qt view, building each cell's text, check state,
 * colour and tooltip only when asked, from the PreviewLine at that row. Edits come in through
 * ToggleTicks, SetTicked, SetAccount, SetFolder and setData on the tick column. Each one changes
 * preview_.lines and sets a bit in the parallel hand_ vector, then RowsChanged tells the view and
 * emits LinesChanged so the counts can be redrawn. SetPreview swaps in a whole new preview inside
 * a model reset and can carry the hand-set bits and their values over to lines with the same key.
 * preview_.lines and hand_ always have the same length.
 */
#include "statement/statement_preview_model.h"

#include <QColor>
#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/locale_formats.h"

namespace kpr {
namespace {

// What makes a line the same one after a rebuild: the rules change only
// what a line becomes, never the line.
std::string LineKey(const StatementLine& s) {
  return std::to_string(s.line) + '|' + std::to_string(s.date.toJulianDay()) + '|' +
         std::to_string(s.amount.cents()) + '|' + s.payee.toStdString() + '|' + s.id;
}

}  // namespace

void StatementPreviewModel::SetPreview(StatementPreview preview, bool keep_hand) {
  beginResetModel();
  // Sized to the new lines and all zero, so a line counts as hand-set only when it is matched
  // below.
  std::vector<uint8_t> hand(preview.lines.size(), 0);
  if (keep_hand) {
    // Only lines carrying at least one hand bit are indexed. When nothing was set by hand the map
    // stays empty and the matching loop never runs.
    std::unordered_map<std::string, size_t> before;
    for (size_t i = 0; i < preview_.lines.size(); ++i) {
      if (hand_[i] != 0) before.emplace(LineKey(preview_.lines[i].source), i);
    }
    for (size_t i = 0; i < preview.lines.size() && !before.empty(); ++i) {
      const auto it = before.find(LineKey(preview.lines[i].source));
      if (it == before.end()) continue;
      const PreviewLine& old = preview_.lines[it->second];
      PreviewLine& p = preview.lines[i];
      // The bits themselves are copied too, so a later rebuild still knows these values came from
      // the user.
      hand[i] = hand_[it->second];
      // Only fields whose bit is set come from the old line; every other field keeps what the
      // fresh rules gave.
      if (hand[i] & kHandTick) p.ticked = old.ticked;
      if (hand[i] & kHandAccount) {
        p.account = old.account;
        // why travels with the account so the reason column keeps saying "set by hand".
        p.why = old.why;
      }
      if (hand[i] & kHandFolder) p.folder = old.folder;
    }
  }
  // Both vectors are replaced between beginResetModel and endResetModel, so no view ever sees
  // lines and hand_ out of step.
  preview_ = std::move(preview);
  hand_ = std::move(hand);
  endResetModel();
  emit LinesChanged();
}

void StatementPreviewModel::ToggleTicks(const std::vector<int>& rows) {
  // Example: rows 2 and 5, with only row 2 ticked, give all_ticked false, so both become ticked;
  // pressing again unticks both.
  const bool all_ticked =
      std::all_of(rows.begin(), rows.end(), [this](int r) { return line(r).ticked; });
  for (int r : rows) {
    preview_.lines[static_cast<size_t>(r)].ticked = !all_ticked;
    // Marked as hand-set even when the tick did not change, so a rebuild keeps the user's choice.
    hand_[static_cast<size_t>(r)] |= kHandTick;
  }
  RowsChanged(rows);
}

void StatementPreviewModel::SetTicked(int row, bool ticked) {
  preview_.lines[static_cast<size_t>(row)].ticked = ticked;
  hand_[static_cast<size_t>(row)] |= kHandTick;
  RowsChanged({row});
}

int StatementPreviewModel::SetAccount(const std::vector<int>& rows, bool income, int account) {
  std::vector<int> changed;
  for (int r : rows) {
    PreviewLine& p = preview_.lines[static_cast<size_t>(r)];
    // A line of the other kind is skipped, so selecting a mix of lines changes only those of the
    // chosen kind. Rows {1,2,3} where only row 2 is income, with income=true, change row 2 alone
    // and return 1.
    if (p.income != income) continue;
    p.account = account;
    p.why = QStringLiteral("set by hand");
    hand_[static_cast<size_t>(r)] |= kHandAccount;
    changed.push_back(r);
  }
  RowsChanged(changed);
  return static_cast<int>(changed.size());
}

int StatementPreviewModel::SetFolder(const std::vector<int>& rows, int folder) {
  for (int r : rows) {
    preview_.lines[static_cast<size_t>(r)].folder = folder;
    hand_[static_cast<size_t>(r)] |= kHandFolder;
  }
  // Every given row counts as changed, even one whose folder was already this one.
  RowsChanged(rows);
  return static_cast<int>(rows.size());
}

void StatementPreviewModel::RowsChanged(const std::vector<int>& rows) {
  if (rows.empty()) return;
  // One signal covers the span from the lowest to the highest row across every column. Rows
  // {3,9,5} repaint rows 3 to 9, including unchanged rows in between, instead of sending one
  // signal per row.
  const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
  emit dataChanged(index(*low, 0), index(*high, kColumnCount - 1));
  emit LinesChanged();
}

StatementPreviewModel::Counts StatementPreviewModel::counts() const {
  Counts c;
  for (const PreviewLine& p : preview_.lines) {
    // Ticks are counted across every status; only needs-account lines also feed
    // ticked_need_account.
    if (p.ticked) ++c.ticked;
    switch (p.status()) {
      case LineStatus::kNew: ++c.fresh; break;
      case LineStatus::kDuplicate: ++c.duplicates; break;
      case LineStatus::kNeedsAccount:
        ++c.need_account;
        if (p.ticked) ++c.ticked_need_account;
        break;
    }
  }
  c.unreadable = static_cast<long>(preview_.problems.size());
  // Unreadable lines are not rows of the grid but still count toward the file's total.
  c.lines = static_cast<long>(preview_.lines.size()) + c.unreadable;
  return c;
}

int StatementPreviewModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(preview_.lines.size());
}

int StatementPreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant StatementPreviewModel::Display(const PreviewLine& p, int column) const {
  switch (column) {
    case kDate: return LocaleFormats::DateToText(p.source.date);
    case kPayee: return p.payee;
    case kAmount: return p.source.amount.ToText("%12.2n").trimmed();
    case kBecomes: return p.income ? QStringLiteral("Income") : QStringLiteral("Expense");
    case kAccount: return lists_ != nullptr ? lists_->AccountText(p.income, p.account) : QString();
    case kFolder: return lists_ != nullptr ? lists_->FolderText(p.folder) : QString();
    case kCheck: return p.source.check;
    case kMemo: return p.source.memo;
    case kStatus: return LineStatusText(p.status());
    case kReason: return p.reason();
  }
  return QVariant();
}

QVariant StatementPreviewModel::data(const QModelIndex& index, int role) const {
  // Checking the row against rowCount keeps line() from indexing past the vector.
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const PreviewLine& p = line(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // The tick column shows only its check box, never text.
      return column == kTick ? QVariant() : Display(p, column);
    case Qt::CheckStateRole:
      if (column == kTick) return p.ticked ? Qt::Checked : Qt::Unchecked;
      break;
    case Qt::TextAlignmentRole:
      if (column == kAmount) return QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
      break;
    case Qt::ForegroundRole:
      // A line left out reads as such.
      if (!p.ticked) return QColor(Qt::gray);
      break;
    case Qt::BackgroundRole:
      // Only the status cell is highlighted, and only for a ticked line, since an unticked line
      // will not be imported anyway.
      if (column == kStatus && p.ticked && p.status() == LineStatus::kNeedsAccount) {
        return QColor(255, 228, 181);
      }
      break;
    case Qt::ToolTipRole:
      // Shown when the record's payee differs from the statement's own text, such as a payee text
      // set by a rule.
      if (column == kPayee && p.payee != p.source.payee && !p.source.payee.isEmpty()) {
        return "The statement says: " + p.source.payee;
      }
      if (column == kReason && !p.reason().isEmpty()) return p.reason();
      break;
  }
  return QVariant();
}

bool StatementPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the tick column takes edits. Returning false for anything else leaves the view's value
  // unchanged.
  if (!index.isValid() || index.column() != kTick || role != Qt::CheckStateRole) return false;
  SetTicked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags StatementPreviewModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // No column is ever flagged editable; the tick is changed only through its check box.
  if (index.column() == kTick) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant StatementPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    // The line of the file, as the list of unreadable lines names them.
    if (role != Qt::DisplayRole || section >= rowCount()) return QVariant();
    const int n = line(section).source.line;
    // A line without a positive file line number gets an empty header, not 0.
    return n > 0 ? QVariant(n) : QVariant(QString());
  }
  if (role == Qt::TextAlignmentRole && section == kAmount) {
    return QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
  }
  if (role != Qt::DisplayRole) return QVariant();
  // The headings follow the Column enum's order, one for each of the kColumnCount columns.
  static const char* const kHeadings[] = {"Import", "Date",  "Payee/Description", "Amount",
                                          "Becomes", "Account", "Folder", "Check",
                                          "Memo",   "Status", "Reason"};
  return section >= 0 && section < kColumnCount ? QString(kHeadings[section]) : QString();
}

}  // namespace kpr
