/*
 * A dialog with a kind combo and one choice combo, used to pick either an account or a folder.
 * OfferAccounts or OfferFolders must be called before it is shown; each sets the title, label and
 * list. The kind items carry true for income and false for expense, which income() reads. number()
 * reads the chosen number, and OK stays enabled only while that number is non-zero. accounts_
 * tells KindChosen whether a kind change should refill the list.
 */
#include "statement/line_choice_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kpr {

LineChoiceDialog::LineChoiceDialog(const ChoiceLists& lists, QWidget* parent)
    : QDialog(parent), lists_(lists) {
  kind_ = new QComboBox(this);
  kind_->setObjectName("ComboKind");
  kind_->setAccessibleName("Lines");
  kind_->addItem("Income lines (money in)", true);
  kind_->addItem("Expense lines (money out)", false);
  kind_label_ = new QLabel("Lines:", this);
  kind_label_->setBuddy(kind_);
  choice_ = new QComboBox(this);
  choice_->setObjectName("ComboChoice");
  // The minimum width fits 36 'n' characters in the current font.
  choice_->setMinimumWidth(choice_->fontMetrics().horizontalAdvance(QString(36, 'n')));
  choice_label_ = new QLabel(this);
  choice_label_->setBuddy(choice_);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BtnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  cancel->setAutoDefault(false);
  auto* grid = new QGridLayout;
  grid->addWidget(kind_label_, 0, 0);
  grid->addWidget(kind_, 0, 1);
  grid->addWidget(choice_label_, 1, 0);
  grid->addWidget(choice_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setTabOrder(kind_, choice_);
  setTabOrder(choice_, ok_);
  setTabOrder(ok_, cancel);
  // Changing the kind refills the choices from the other chart.
  connect(kind_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LineChoiceDialog::KindChosen);
  connect(choice_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this] { ok_->setEnabled(number() != 0); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LineChoiceDialog::OfferAccounts(bool income_lines, bool expense_lines, int account) {
  setObjectName("TSetAccountF");
  setWindowTitle(kAccountTitle);
  accounts_ = true;
  choice_label_->setText("Account:");
  choice_->setAccessibleName("Account");
  // Only lines of both kinds leave the kind to choose.
  const bool both = income_lines && expense_lines;
  kind_label_->setVisible(both);
  kind_->setVisible(both);
  {
    // Blocking signals stops KindChosen from refilling the list from its first account, which
    // would discard `account`.
    const QSignalBlocker quiet(kind_);
    kind_->setCurrentIndex(income_lines ? 0 : 1);
  }
  choice_->clear();
  AddNumberedItems(choice_, lists_.accounts(income()), account);
  // When the given number is not offered, the first item is chosen. An empty list leaves OK
  // disabled.
  if (choice_->currentIndex() < 0 && choice_->count() > 0) choice_->setCurrentIndex(0);
  ok_->setEnabled(number() != 0);
  (both ? static_cast<QWidget*>(kind_) : choice_)->setFocus();
}

void LineChoiceDialog::OfferFolders(int folder) {
  setObjectName("TSetFolderF");
  setWindowTitle(kFolderTitle);
  accounts_ = false;
  choice_label_->setText("Folder:");
  choice_->setAccessibleName("Folder");
  kind_label_->setVisible(false);
  kind_->setVisible(false);
  choice_->clear();
  AddNumberedItems(choice_, lists_.folders, folder);
  if (choice_->currentIndex() < 0 && choice_->count() > 0) choice_->setCurrentIndex(0);
  ok_->setEnabled(number() != 0);
  choice_->setFocus();
}

// Does nothing in folder mode. Otherwise it refills with the new kind's accounts and starts at the
// first.
void LineChoiceDialog::KindChosen() {
  if (!accounts_) return;
  choice_->clear();
  AddNumberedItems(choice_, lists_.accounts(income()), 0);
  if (choice_->count() > 0) choice_->setCurrentIndex(0);
}

bool LineChoiceDialog::income() const { return kind_->currentData().toBool(); }

int LineChoiceDialog::number() const { return ChosenNumber(choice_); }

}  // namespace kpr
