// What the dialogs of the bulk changes share: labelled fields in a grid,
// masked date fields checked on leaving them, choice boxes of numbered
// items, and the button row (the action as the default button, Cancel, and
// the help button BitBtn1, with F1 anywhere doing what it does). The
// dialogs collect values and hand them to their operation; every message
// goes through the data store's UiServices.
#pragma once

#include <QDialog>
#include <QSize>

#include "data/record_table.h"
#include "forms/date_field.h"
#include "forms/field_check.h"
#include "forms/numbered_choice_box.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kpr {

class DataStore;
class Status;

class BulkDialog : public QDialog {
  Q_OBJECT
 public:
  QPushButton* action_button() const { return action_; }
  QPushButton* cancel_button() const { return cancel_; }
  QToolButton* help_button() const { return help_; }

  // Fills the dialog; runs each time it is shown.
  virtual void FormShow() = 0;

 signals:
  // The help button (or F1) asks for the dialog's help topic.
  void HelpRequested(const QString& topic);

 protected:
  static constexpr const char* kConversion =
      "Data Conversion Error. Please check values and try again";

  // action_name / action_caption: the default button ("BtnApply", "Apply").
  BulkDialog(DataStore& store, const char* object_name, QSize size, const char* help_topic,
             const char* action_name, const char* action_caption, QWidget* parent);

  // A date field checked (DateField::Leave) when the focus leaves it.
  DateField* MakeDateEdit(const char* name);
  // A choice box of numbered records; editable ones take typed text but
  // only a chosen item counts.
  NumberedChoiceBox* MakeChoiceBox(const char* name, bool editable);
  // Adds a labelled row (the label is the field's buddy) below the others,
  // in focus order; with `second`, a further label and field on the row.
  QLabel* AddField(const char* label, QWidget* field, const char* second_label = nullptr,
                   QWidget* second = nullptr);
  // Adds a row of a widget in the label column (a button) and a field.
  void AddRow(QWidget* left, QWidget* field);
  // Lays out the fields, the buttons below them; `top`, when given, above.
  void FinishLayout(QWidget* top = nullptr);

  // Fills the box with every live record of `table` in number order and
  // selects the first; returns how many there are.
  int FillChoices(NumberedChoiceBox* box, RecordTable table, int number_field, int text_field);

  // A failed operation: its message as a warning.
  void ShowFailure(const Status& status);

  DataStore& store() const { return store_; }

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DataStore& store_;
  QGridLayout* fields_;
  int rows_ = 0;
  QPushButton* action_;
  QPushButton* cancel_;
  QToolButton* help_;
  FieldCheck field_check_;  // last: gone before the members its checks use
};

}  // namespace kpr
