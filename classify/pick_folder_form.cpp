/*
 * Refills the folder pick list on each show with every live folder in number order, one row each
 * of number, name and record number, offering New only when the books may be changed.
 */
#include "classify/pick_folder_form.h"

#include "data/data_store.h"

namespace kpr {

PickFolderForm::PickFolderForm(DataStore& store, int& selection, QWidget* parent)
    : PickListForm("TPickFol", "PickFol", "570", QSize(383, 368), 305,
                   {{"Number", 48}, {"Description", 240, true}, {"RecNo", 80}}, selection, parent),
      store_(store) {}

void PickFolderForm::FormShow() {
  AllowNew(!store_.read_only());
  std::vector<QStringList> rows;
  RecordTable t = store_.folders();
  t.UseOrder(Order::kByNumber);
  store_.ExitOnFailure(t.ForEachLive([&] {
    const FolderRecord f = store_.LoadFolder();
    rows.push_back({QString::number(f.FolNo), f.FolName,
                    QString::number(t.RecNo())});
    return true;
  }));
  Fill(std::move(rows));
}

}  // namespace kpr
