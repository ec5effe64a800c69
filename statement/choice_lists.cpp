/*
 * Reads both charts of accounts and the folders into number-sorted lists, then closes every table.
 * The lookups binary-search those lists, and the combo-box helpers fill a box from a list and read
 * the chosen number back.
 */
#include "statement/choice_lists.h"

#include <QComboBox>
#include <algorithm>

#include "data/data_store.h"
#include "data/scanned_record.h"
#include "forms/numbered_choice_box.h"

namespace kpr {
namespace {

// Live records only; after a failed scan, out keeps whatever was read before the failure. The sort
// by number is what lets Find use lower_bound.
Status Read(RecordTable table, int number_field, int name_field, std::vector<NumberedName>* out) {
  Status s = table.ScanLive([&](const ScannedRecord& r) {
    out->push_back({static_cast<int>(r.Long(number_field)), r.Text(name_field).trimmed()});
  });
  std::sort(out->begin(), out->end(),
            [](const NumberedName& a, const NumberedName& b) { return a.number < b.number; });
  return s;
}

const NumberedName* Find(const std::vector<NumberedName>& list, int number) {
  const auto it = std::lower_bound(list.begin(), list.end(), number,
                                   [](const NumberedName& n, int v) { return n.number < v; });
  // For a number listed twice, this finds the first of the two.
  return it != list.end() && it->number == number ? &*it : nullptr;
}

QString TextOf(const std::vector<NumberedName>& list, int number) {
  // 0 stands for no choice and gives an empty text.
  if (number == 0) return QString();
  const NumberedName* n = Find(list, number);
  return n != nullptr ? QString::number(number) + " - " + n->name : QString::number(number);
}

}  // namespace

Status ChoiceLists::Load(DataStore& store, ChoiceLists* out) {
  *out = ChoiceLists();
  store.OpenIncomeAccounts();
  store.OpenExpenseAccounts();
  store.OpenFolders();
  // Each read runs only if the one before succeeded. The tables are closed either way, and a read
  // error is reported in preference to a close error.
  Status s = Read(store.income_accounts(), store.acci_f().AccNo, store.acci_f().AcDesc,
                  &out->income_accounts);
  if (s.ok()) {
    s = Read(store.expense_accounts(), store.acc_f().AccNo, store.acc_f().AcDesc,
             &out->expense_accounts);
  }
  if (s.ok()) s = Read(store.folders(), store.fol_f().FolNo, store.fol_f().FolName, &out->folders);
  const Status closed = store.CloseEvery();
  return s.ok() ? closed : s;
}

QString ChoiceLists::AccountText(bool income, int number) const {
  return TextOf(accounts(income), number);
}

QString ChoiceLists::FolderText(int number) const { return TextOf(folders, number); }

bool ChoiceLists::HasAccount(bool income, int number) const {
  return Find(accounts(income), number) != nullptr;
}

bool ChoiceLists::HasFolder(int number) const { return Find(folders, number) != nullptr; }

void AddNumberedItems(QComboBox* box, const std::vector<NumberedName>& list, int number) {
  int chosen = -1;
  for (const NumberedName& n : list) {
    // box->count() counts the items already in the box, so the index is right after them. If the
    // number appears twice, the later item wins; if it is absent, index -1 leaves nothing current.
    if (n.number == number) chosen = box->count();
    box->addItem(NumberedItemText(n.number, n.name), n.number);
  }
  box->setCurrentIndex(chosen);
}

int ChosenNumber(const QComboBox* box) {
  return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

}  // namespace kpr
