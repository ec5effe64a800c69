/*
 * Edits one import rule in a modal dialog. The constructor builds and lays out the fields, SetRule
 * loads a record into them, and OkClicked reads them back into a copy, checks it and accepts only
 * when every check passes. The account list depends on the chosen kind, so KindChosen refills it
 * whenever the kind changes, and SetRule blocks that signal while it fills the list itself. rule_
 * changes only on a successful OK, keeping the fields the dialog does not show from the last
 * SetRule. Refuse warns through UiServices and moves focus to the field at fault.
 */
#include "statement/import_rule_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "data/ui_services.h"
#include "engine/codepage.h"
#include "statement/import_rules.h"
#include "statement/statement_help.h"
#include "text/amount_text.h"
#include "text/conversion_error.h"

namespace kpr {
namespace {

// What the tables keep of the text: Windows-1252, '?' for what it lacks.
bool Storable(const QString& text) {
  // Converts to Windows-1252 and back; any character that code page lacks comes back changed, so
  // the comparison fails.
  return QString::fromStdString(Cp1252ToUtf8(Utf8ToCp1252(text.toStdString()))) == text;
}

QLineEdit* Edit(const char* name, int max_length, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(max_length);  // the width of its STMRULE field
  // Wide enough for max_length letters, capped at 32 so that the 60-character pattern field does
  // not widen the dialog too far.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(std::min(max_length, 32), 'n')));
  return edit;
}

}  // namespace

ImportRuleDialog::ImportRuleDialog(UiServices& ui, const ChoiceLists& lists, QWidget* parent)
    : QDialog(parent), ui_(ui), lists_(lists) {
  setObjectName("TImportRuleF");
  setWindowTitle("Import Rule");
  name_ = Edit("EditName", 30, this);
  name_->setPlaceholderText("(the pattern names it)");
  match_ = new QComboBox(this);
  match_->setObjectName("ComboMatch");
  // The item data is the character stored in MatchHow, read back with currentData in SetRule and
  // OkClicked.
  match_->addItem("Contains", 'C');
  match_->addItem("Starts with", 'S');
  match_->addItem("Pattern (regular expression)", 'P');
  pattern_ = Edit("EditPattern", 60, this);
  kind_ = new QComboBox(this);
  kind_->setObjectName("ComboKind");
  kind_->addItem("Expense (money out)", 'E');
  kind_->addItem("Income (money in)", 'I');
  min_ = Edit("EditMin", 14, this);
  max_ = Edit("EditMax", 14, this);
  for (QLineEdit* e : {min_, max_}) {
    e->setPlaceholderText("(any)");
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(12, '0')));
  }
  account_ = new QComboBox(this);
  account_->setObjectName("ComboAccount");
  account_->setMinimumWidth(account_->fontMetrics().horizontalAdvance(QString(34, 'n')));
  folder_ = new QComboBox(this);
  folder_->setObjectName("ComboFolder");
  folder_->setMinimumWidth(account_->minimumWidth());
  payee_ = Edit("EditPayee", 30, this);
  payee_->setPlaceholderText("(as the statement gives it)");

  auto* grid = new QGridLayout;
  int row = 0;
  // Each call fills one grid row: a label in column 0 and the field across columns 1 to 3, or else
  // a second label and field in columns 2 and 3. The label text without its colon becomes the
  // field's accessible name.
  auto add = [&](const char* text, QWidget* field, const char* text2 = nullptr, QWidget* field2 = nullptr) {
    auto* label = new QLabel(text, this);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(':'));
    grid->addWidget(label, row, 0);
    if (field2 == nullptr) {
      grid->addWidget(field, row, 1, 1, 3);
    } else {
      grid->addWidget(field, row, 1);
      auto* label2 = new QLabel(text2, this);
      label2->setBuddy(field2);
      field2->setAccessibleName(QString(text2).remove(':'));
      grid->addWidget(label2, row, 2, Qt::AlignRight);
      grid->addWidget(field2, row, 3);
    }
    ++row;
  };
  add("Name:", name_);
  add("Match:", match_);
  add("Pattern:", pattern_);
  add("Kind:", kind_);
  add("Smallest amount:", min_, "Largest amount:", max_);
  add("Account:", account_);
  add("Folder:", folder_);
  add("Payee text:", payee_);
  grid->setColumnStretch(3, 1);

  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("BtnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  cancel->setAutoDefault(false);
  QPushButton* help = MakeHelpButton(this, [this] { emit HelpRequested(kStatementHelpTopic); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);
  QWidget* order[] = {name_, match_, pattern_, kind_, min_, max_, account_, folder_, payee_, ok_, cancel, help};
  // Chains focus through the fields in the order shown, then through the buttons.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(kind_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ImportRuleDialog::KindChosen);
  connect(ok_, &QPushButton::clicked, this, &ImportRuleDialog::OkClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Starts on an empty record, so the combo boxes are filled even if SetRule is never called.
  SetRule(ImportRuleRecord());
}

void ImportRuleDialog::SetRule(const ImportRuleRecord& rule) {
  rule_ = rule;
  name_->setText(rule.RuleName);
  // An unknown MatchHow gives -1 from findData, and the first item, Contains, is shown instead.
  match_->setCurrentIndex(std::max(0, match_->findData(rule.MatchHow)));
  pattern_->setText(rule.Pattern);
  {
    // Without the blocker, KindChosen would refill the accounts from the old selection before the
    // rule's own account is chosen below.
    const QSignalBlocker quiet(kind_);
    kind_->setCurrentIndex(rule.Kind == 'I' ? 1 : 0);
  }
  account_->clear();
  AddNumberedItems(account_, lists_.accounts(rule.Kind == 'I'), rule.AccNo);
  // Bounds are shown with two decimals and no padding, and the field is left empty when the rule
  // has no bound.
  min_->setText(rule.AmtMin ? rule.AmtMin->ToText("%9.2f").trimmed() : QString());
  max_->setText(rule.AmtMax ? rule.AmtMax->ToText("%9.2f").trimmed() : QString());
  folder_->clear();
  folder_->addItem("(the import's folder)", 0);
  AddNumberedItems(folder_, lists_.folders, rule.FolNo);
  // When nothing is chosen after filling, as when the rule's folder is not listed, the import's
  // folder (number 0) is shown.
  if (folder_->currentIndex() < 0) folder_->setCurrentIndex(0);
  payee_->setText(rule.PayText);
  pattern_->setFocus();
}

void ImportRuleDialog::KindChosen() {
  // The other chart: an account of the same number stays chosen.
  const int chosen = ChosenNumber(account_);
  account_->clear();
  AddNumberedItems(account_, lists_.accounts(kind_->currentData().toInt() == 'I'), chosen);
}

bool ImportRuleDialog::Refuse(QWidget* field, const QString& why) {
  ui_.Warn(why);
  field->setFocus();
  return false;
}

bool ImportRuleDialog::ReadBound(QLineEdit* edit, const char* which, std::optional<Money>* out) {
  // Cleared first, so an empty field or a refusal leaves no bound.
  out->reset();
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) return true;
  try {
    const Money m = Money::FromText(text);
    if (m.IsNegative()) {
      return Refuse(edit, QString("The %1 amount is without sign: the kind says whether money comes "
                                  "in or goes out.").arg(which));
    }
    // 1000000000000 cents is 10000000000.00, the first amount above the largest allowed.
    if (m.cents() >= 1000000000000LL) {
      return Refuse(edit, QString("The %1 amount is above 9999999999.99.").arg(which));
    }
    *out = m;
    return true;
  } catch (const ConversionError&) {
    return Refuse(edit, QString("The %1 amount \"%2\" is not an amount.").arg(which, text));
  }
}

void ImportRuleDialog::OkClicked() {
  ImportRuleRecord r = rule_;
  r.RuleName = name_->text().trimmed();
  r.MatchHow = static_cast<char>(match_->currentData().toInt());
  r.Pattern = pattern_->text().trimmed();
  r.Kind = static_cast<char>(kind_->currentData().toInt());
  r.AccNo = ChosenNumber(account_);
  r.FolNo = ChosenNumber(folder_);
  r.PayText = payee_->text().trimmed();
  if (r.Pattern.isEmpty()) {
    Refuse(pattern_, "Type what the payee or memo of a line is to hold.");
    return;
  }
  if (const Status s = ImportRules::Check(r); !s.ok()) {
    Refuse(pattern_, QString::fromStdString(s.message()));
    return;
  }
  // Tests the trimmed texts, because those are what gets stored, not the raw field text.
  for (auto [edit, text, what] : {std::tuple{name_, r.RuleName, "name"}, std::tuple{pattern_, r.Pattern, "pattern"},
                                  std::tuple{payee_, r.PayText, "payee text"}}) {
    if (!Storable(text)) {
      Refuse(edit, QString("The %1 holds a character the books cannot store.").arg(what));
      return;
    }
  }
  if (!ReadBound(min_, "smallest", &r.AmtMin) || !ReadBound(max_, "largest", &r.AmtMax)) return;
  // Equal bounds are allowed, and they take only that one amount.
  if (r.AmtMin && r.AmtMax && *r.AmtMin > *r.AmtMax) {
    Refuse(min_, "The smallest amount is above the largest.");
    return;
  }
  const bool income = r.Kind == 'I';
  // An empty chart is warned about on the kind field, since no account choice could fix it.
  if (lists_.accounts(income).empty()) {
    Refuse(kind_, QString("There is no %1 account yet: set one up first.").arg(income ? "income" : "expense"));
    return;
  }
  if (!lists_.HasAccount(income, r.AccNo)) {
    Refuse(account_, QString("Choose the %1 account the lines go to.").arg(income ? "income" : "expense"));
    return;
  }
  // Folder 0 means the import's own folder and needs no check.
  if (r.FolNo != 0 && !lists_.HasFolder(r.FolNo)) {
    Refuse(folder_, QString("There is no folder %1.").arg(r.FolNo));
    return;
  }
  // Only now is the stored rule replaced; a refusal above leaves it as SetRule or the last OK left
  // it.
  rule_ = r;
  accept();
}

}  // namespace kpr
