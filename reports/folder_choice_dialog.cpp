#include "reports/folder_choice_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/amount_text.h"

namespace kpr {

FolderChoiceDialog::FolderChoiceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TMultFol");
  setWindowTitle("Select Folder(s) to Include");
  list_ = new QListWidget(this);
  list_->setObjectName("ListBox1");
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setMinimumSize(320, 220);
  auto* run = new QPushButton("Run", this);
  run->setObjectName("BtnRun");
  auto* all = new QPushButton("All", this);
  all->setObjectName("BtnAll");
  auto* cancel = new QPushButton("Cancel", this);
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
  list_->clear();
  folders_.clear();
  RecordTable t = store.folders();
  for (Position p = t.Top(); p != Position::kEndOfFile; p = t.Skip(1)) {
    store.LoadFolder();
    if (t.Deleted()) continue;
    list_->addItem(PadNumber(store.Folder.FolNo, 4) + " - " + store.Folder.FolName);
  }
}

void FolderChoiceDialog::BtnRunClick() {
  folders_.clear();
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) folders_.push_back(list_->item(i)->text().left(4).trimmed().toInt());
  }
  accept();
}

void FolderChoiceDialog::BtnAllClick() { list_->selectAll(); }

void FolderChoiceDialog::BtnCancelClick() {
  folders_.clear();
  reject();
}

}  // namespace kpr
