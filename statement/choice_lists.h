// The numbered records the statement import's forms offer: both charts of
// accounts and the folders, read once when the import starts (no table
// stays open while a form waits).
#pragma once

#include <QString>
#include <vector>

#include "engine/status.h"

class QComboBox;

namespace kpr {

class DataStore;

struct NumberedName {
  int number = 0;
  QString name;
};

struct ChoiceLists {
  std::vector<NumberedName> income_accounts, expense_accounts, folders;  // in number order

  // Reads the three tables and closes them again. REQUIRES: no table open.
  [[nodiscard]] static Status Load(DataStore& store, ChoiceLists* out);

  const std::vector<NumberedName>& accounts(bool income) const {
    return income ? income_accounts : expense_accounts;
  }
  // "3 - Sales"; the bare number when it is not in the list; "" for 0.
  QString AccountText(bool income, int number) const;
  QString FolderText(int number) const;
  bool HasAccount(bool income, int number) const;
  bool HasFolder(int number) const;
};

// Items "   3 - Sales" (NumberedItemText) for every entry, after those the
// box holds, each with its number as item data; the item of `number`
// becomes current (none when it is not there).
void AddNumberedItems(QComboBox* box, const std::vector<NumberedName>& list, int number);
// The number of the box's current item; 0 when none is chosen.
int ChosenNumber(const QComboBox* box);

}  // namespace kpr
