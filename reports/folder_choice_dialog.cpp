/*
 * Lets the user pick the folders a report covers. SelectReportFolders first counts the live
 * folders: with none it says so, with one it returns that folder directly, and only with more does
 * it show FolderChoiceDialog. Fill must run before the dialog is shown; it loads the items and
 * keeps the UiServices the Run button needs. The chosen numbers come back through folders(), read
 * back from the item texts, and they are empty after Cancel.
 */
#include "reports/folder_choice_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/numbered_choice_box.h"

namespace kpr {

std::vector<int> SelectReportFolders(DataStore& store, QWidget* parent) {
  RecordTable t = store.folders();
  int count = 0;
  int only = 0;  // the folder number when there is one
  store.ExitOnFailure(t.ForEachLive([&] {
    // Every live folder overwrites only, so it holds the right number only when count ends at 1,
    // the one case that uses it.
    only = store.LoadFolder().FolNo;
    ++count;
    return true;
  }));
  if (count == 0) {
    store.ui().Inform("Create folders before running reports");
    return {};
  }
  if (count == 1) return {only};
  FolderChoiceDialog form(parent);
  form.Fill(store);
  store.ui().RunModal(&form);
  return form.folders();
}

FolderChoiceDialog::FolderChoiceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TMultFol");
  setWindowTitle("Select Folder(s) to Include");
  list_ = new QListWidget(this);
  list_->setObjectName("ListBox1");
  // MultiSelection makes each click toggle an item without clearing the others.
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setMinimumSize(320, 220);
  list_->setAccessibleName("Folders to include");
  // Space toggles the current item only: the list's own handling would
  // also search for an item starting with a blank (every item does) and
  // move to the next one, toggling that too.
  list_->installEventFilter(this);
  auto* run = new QPushButton("&Run", this);
  run->setObjectName("BtnRun");
  auto* all = new QPushButton("&All", this);
  all->setObjectName("BtnAll");
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("BtnCancel");
  run->setDefault(true);
  connect(run, &QPushButton::clicked, this, &FolderChoiceDialog::BtnRunClick);
  connect(all, &QPushButton::clicked, this, &FolderChoiceDialog::BtnAllClick);
  connect(cancel, &QPushButton::clicked, this, &FolderChoiceDialog::BtnCancelClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {run, all, cancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
}

void FolderChoiceDialog::Fill(DataStore& store) {
  // ui_ stays null until Fill, and BtnRunClick then skips the message.
  ui_ = &store.ui();
  list_->clear();
  folders_.clear();
  RecordTable t = store.folders();
  store.ExitOnFailure(t.ForEachLive([&] {
    const FolderRecord f = store.LoadFolder();
    list_->addItem(NumberedItemText(f.FolNo, f.FolName));
    return true;
  }));
  // NoUpdate makes row 0 current without selecting it, so the dialog opens with nothing chosen.
  if (list_->count() > 0) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

bool FolderChoiceDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    if (QListWidgetItem* item = list_->currentItem()) item->setSelected(!item->isSelected());
    // Returning true consumes the key, so the list's own Space handling never runs. Space with any
    // modifier still goes to the list.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void FolderChoiceDialog::BtnRunClick() {
  folders_.clear();
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) {
      // The folder number is parsed back from the item text; text that gives no number yields
      // folder 0.
      folders_.push_back(NumberOfItemText(list_->item(i)->text()).value_or(0));
    }
  }
  // Closing with nothing chosen would run no report and say nothing.
  if (folders_.empty()) {
    if (ui_ != nullptr) ui_->Inform(kNoneSelected);
    list_->setFocus();
    return;
  }
  accept();
}

// All only selects every item; the report still runs only through Run.
void FolderChoiceDialog::BtnAllClick() { list_->selectAll(); }

void FolderChoiceDialog::BtnCancelClick() {
  // Clearing makes the caller see no folders after Cancel, even when Run had been pressed with
  // nothing chosen before.
  folders_.clear();
  reject();
}

}  // namespace kpr
