// The rule editor (TImportRuleF): a rule's name, how it matches (contains,
// starts with, a pattern), the text it looks for, the kind of line and the
// amounts it takes, and the account, folder and payee text it gives. OK
// checks the rule (ImportRules::Check, the account in the chart of the
// rule's kind, the folder in the books, text the tables can hold) and
// warns of the first thing wrong; the caller stores what it returns.
#pragma once

#include <QDialog>

#include "data/statement_tables.h"
#include "statement/choice_lists.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kpr {

class UiServices;

class ImportRuleDialog : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: lists outlive the dialog.
  ImportRuleDialog(UiServices& ui, const ChoiceLists& lists, QWidget* parent = nullptr);

  // Shows the rule; its record number is kept for rule().
  void SetRule(const ImportRuleRecord& rule);
  // The rule as OK checked it.
  const ImportRuleRecord& rule() const { return rule_; }

  QLineEdit* name_edit() const { return name_; }
  QComboBox* match_box() const { return match_; }
  QLineEdit* pattern_edit() const { return pattern_; }
  QComboBox* kind_box() const { return kind_; }
  QLineEdit* min_edit() const { return min_; }
  QLineEdit* max_edit() const { return max_; }
  QComboBox* account_box() const { return account_; }
  QComboBox* folder_box() const { return folder_; }
  QLineEdit* payee_edit() const { return payee_; }
  QPushButton* ok_button() const { return ok_; }

  // Checks the values; the dialog closes with them, or stays open on the
  // field at fault after a warning.
  void OkClicked();

 signals:
  void HelpRequested(const QString& topic);

 private:
  void KindChosen();
  bool Refuse(QWidget* field, const QString& why);
  bool ReadBound(QLineEdit* edit, const char* which, std::optional<Money>* out);

  UiServices& ui_;
  const ChoiceLists& lists_;
  ImportRuleRecord rule_;
  QLineEdit* name_;
  QComboBox* match_;
  QLineEdit* pattern_;
  QComboBox* kind_;
  QLineEdit* min_;
  QLineEdit* max_;
  QComboBox* account_;
  QComboBox* folder_;
  QLineEdit* payee_;
  QPushButton* ok_;
};

}  // namespace kpr
