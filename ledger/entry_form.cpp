/*
 * Builds the edit dialog shared by the income and expense forms in two steps: the subclass
 * constructor adds its fields, in focus order, with the Make helpers and AddField, then
 * FinishLayout adds the account and folder boxes and the button row. Every show runs FormShow,
 * which loads the selected record or a new one through the subclass's hooks, shows it and fills
 * the boxes. Save reads the fields with ReadFields and either overwrites the selected record or
 * appends one; Delete removes it. Both write the outcome to the shared selection code before
 * accept(). The event filter blocks typing in the choice boxes, keeps the amount's colour and
 * moves to the decimals at the separator.
 */
#include "ledger/entry_form.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "text/amount_text.h"
#include "text/conversion_error.h"
#include "data/data_store.h"
#include "text/date_text.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

const char* const kConversion = "Data Conversion Error. Please check values and try again";

NumberedChoiceBox* ChoiceBox(QWidget* parent, const char* name) {
  auto* box = new NumberedChoiceBox(name, /*editable=*/true, parent);
  // Each choice box is at least 36 'n' characters wide, enough for a number and its description.
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(36, 'n')));
  return box;
}

}  // namespace

EntryForm::EntryForm(DataStore& store, int& selection, const int& default_folder,
                     const Words& words, QWidget* parent)
    : QDialog(parent),
      store_(store),
      selection_(selection),
      default_folder_(default_folder),
      words_(words),
      fields_(new QGridLayout),
      field_check_([this](const QFocusEvent* event) {
        // A field's check runs only while the form is visible and after FinishLayout has made the
        // button row; until then every focus change passes.
        return isVisible() && buttons_ && buttons_->LeavingChecks(this, event);
      }) {
  setObjectName(words.object_name);
  setWindowTitle(words.caption);
  resize(words.size);
  fields_->setColumnStretch(1, 1);  // labels as narrow as their text
}

DateField* EntryForm::MakeDateEdit(const char* name) {
  date_ = new DateField(name, this);
  WatchField(date_, [this] {
    DateExit();  // gives the focus back itself
    return true;
  });
  return date_;
}

QLineEdit* EntryForm::MakeAmountEdit(const char* name) {
  amount_ = new QLineEdit(this);
  amount_->setObjectName(name);
  // Nine digit widths plus 16 pixels of frame fit the amount's masked text.
  amount_->setFixedWidth(amount_->fontMetrics().horizontalAdvance("999999999") + 16);
  amount_->setAlignment(Qt::AlignRight);
  // The filter gives this field its separator jump, its colour on each key and its select-all on
  // focus.
  amount_->installEventFilter(this);
  WatchField(amount_, [this] {
    AmountExit();
    return true;
  });
  return amount_;
}

void EntryForm::WatchField(QWidget* field, FieldCheck::Check check) {
  field_check_.Watch(field, std::move(check));
}

QLineEdit* EntryForm::MakeTextEdit(const char* name, int max_length) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setMaxLength(max_length);
  // Room for every character the field holds.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(max_length, 'n')) + 12);
  return edit;
}

void EntryForm::AddField(const char* label, QWidget* field) {
  auto* text = new QLabel(label, this);
  text->setBuddy(field);  // assistive tools read the label as the field's name
  fields_->addWidget(text, field_rows_, 0);
  // field_rows_ counts the rows already added, so each call lands on the next grid row.
  fields_->addWidget(field, field_rows_++, 1, Qt::AlignLeft);
}

void EntryForm::FinishLayout(const char* folder_label) {
  account_ = ChoiceBox(this, "ComboBox1");
  folder_ = ChoiceBox(this, "ComboBox2");
  account_->lineEdit()->installEventFilter(this);
  folder_->lineEdit()->installEventFilter(this);
  // Named for what they choose, their edit parts too (a screen reader
  // meets both).
  for (QComboBox* box : {account_, folder_}) {
    // The folder box's name is its label without the colon, for example "Folder:" gives "Folder".
    const QString name = box == account_ ? "Account" : QString(folder_label).remove(':');
    box->setAccessibleName(name);
    box->lineEdit()->setAccessibleName(name);
  }
  AddField("Account:", account_);
  AddField(folder_label, folder_);
  // Made after the fields, so that the focus passes the fields first.
  const FormButtons& b = buttons_.emplace(this);
  connect(b.save, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
  connect(b.remove, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
  connect(b.cancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(b.help, &QToolButton::clicked, this, [this] { emit HelpRequested(words_.help_topic); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields_);
  layout->addStretch(1);
  layout->addLayout(b.row);
}

bool EntryForm::amount_is_red() const {
  return amount_->palette().color(QPalette::Text) == QColor(Qt::red);
}

void EntryForm::SetAmountColour() {
  QPalette p = amount_->palette();
  // Any '-' in the text turns it red, wherever the sign stands in the masked text.
  p.setColor(QPalette::Text, amount_->text().contains('-') ? QColor(Qt::red) : QColor(Qt::black));
  amount_->setPalette(p);
}

void EntryForm::GoToSelected() {
  // A selection code of 0 or less never reaches here: FormShow calls this only when the code is
  // non-zero, and Save only when it is positive.
  store_.ExitOnFailure(table().Go(static_cast<uint32_t>(selection_)).status);
}

void EntryForm::FormShow() {
  date_->UseLocaleMask();
  // The amount has six places for digits, blanks or a sign, then two
  // optional decimals.
  amount_->setInputMask("######" + QString(LocaleFormats::DecimalSeparator()) + "00; ");
  // Read-only books: the record shows, nothing can be saved or deleted.
  buttons_->save->setEnabled(!store_.read_only());
  buttons_->remove->setEnabled(!store_.read_only());
  SetFieldsReadOnly(this, store_.read_only());
  const bool existing = selection_ != 0;
  if (existing) {
    GoToSelected();
    LoadRecord();
  } else {
    NewRecord();
  }
  // Delete shows only for an existing record; a new one has nothing to delete.
  buttons_->remove->setVisible(existing);
  ShowRecord();
  // The boxes come after the record is loaded or defaulted, because the numbers they select come
  // from that record.
  FillBoxes();
  first_field()->setFocus();
}

void EntryForm::ShowDate(const QDateTime& date) { date_->ShowDate(date.date()); }

void EntryForm::ShowAmount(Money amount) {
  amount_->setText(amount.ToText("%9.2f"));
  SetAmountColour();
}

QDateTime EntryForm::DateValue() const {
  const std::optional<QDate> date = date_->Value();
  // A date the field cannot give back throws, which BtnSaveClick turns into the general conversion
  // warning.
  if (!date) throw ConversionError::InvalidDate(date_->text());
  return QDateTime(*date, QTime(0, 0));
}

Money EntryForm::AmountValue() const { return Money::FromText(amount_->displayText()); }

int EntryForm::ItemNumber(const NumberedChoiceBox* box) {
  const std::optional<int> number = box->Number();
  if (!number) throw ConversionError::InvalidInteger(box->currentText());
  return *number;
}

void EntryForm::FillChoices(NumberedChoiceBox* box, RecordTable table, int number_field,
                            int text_field, int number, const char* missing) {
  store_.ExitOnFailure(box->Fill(table, number_field, text_field, number));
  if (box->count() == 0) {
    store_.ui().Inform(missing);
    buttons_->save->setEnabled(false);
  }
}

bool EntryForm::DateExit() { return date_->Leave(store_.ui()); }

void EntryForm::AmountExit() {
  try {
    // Reformatting happens in place; when the text does not convert, it stays as typed and the
    // warning names the error.
    amount_->setText(FormatAmountText(amount_->displayText(), "%9.2f"));
  } catch (const ConversionError& e) {
    store_.ui().Warn(e.message());
  }
  // The colour is recomputed in both cases, so it follows the text left in the field.
  SetAmountColour();
}

void EntryForm::BtnSaveClick() {
  try {
    ReadFields();
  } catch (const ConversionError&) {
    store_.ui().Warn(kConversion);
    return;
  }
  // A positive code names an existing record, which is rewritten in place and flushed before the
  // dialog closes with the code unchanged.
  if (selection_ > 0) {
    GoToSelected();
    store_.ExitOnFailure(StoreRecord());
    store_.ExitOnFailure(table().Flush());
    accept();
    return;
  }
  // Otherwise a blank record is appended and then filled; when the append fails the dialog stays
  // open and nothing is stored.
  if (!table().AppendBlank().ok()) {
    store_.ui().Warn("Unable to Add Record at this time . . . ");
    return;
  }
  store_.ExitOnFailure(StoreRecord());
  store_.ExitOnFailure(table().Flush());
  // Read straight after the flush, while the table still stands on the appended record.
  const uint32_t recno = table().RecNo();
  if (store_.ui().AskYesNo(words_.add_another)) {
    // The code stays 0 here, so the next Save appends again: adding three records in a row leaves
    // the code at 0 until the last answer is No.
    ClearForAnother();
    return;
  }
  // The loop then stands on the record just added.
  selection_ = static_cast<int>(recno);
  accept();
}

void EntryForm::BtnDeleteClick() {
  GoToSelected();
  store_.ExitOnFailure(table().Delete());
  store_.ExitOnFailure(table().Flush());
  // 0 after a delete, as the header states, so the loop is not left on the removed record.
  selection_ = 0;
  accept();
}

void EntryForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool EntryForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Nothing typed into the choice boxes counts; arrows still choose.
    if ((watched == account_->lineEdit() || watched == folder_->lineEdit()) &&
        !key->text().isEmpty() && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
        key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab) {
      return true;
    }
    if (watched == amount_) {
      // Typing the separator reformats the whole amount and puts the cursor on the decimals: with
      // six places before the separator, position 7 is just past it.
      if (key->text() == QString(LocaleFormats::DecimalSeparator())) {
        AmountExit();
        amount_->setCursorPosition(7);  // just after the separator
        return true;
      }
      SetAmountColour();
    }
  }
  if (event->type() == QEvent::FocusIn && watched == amount_) {
    // Entered by the keyboard or by the program, a masked field is selected
    // whole, so that typing replaces its value (Qt would only move the
    // cursor to the mask's first blank). A click places the cursor.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) {
      auto* edit = static_cast<QLineEdit*>(watched);
      // Queued, so it runs after the line edit has handled the focus event itself, which would
      // otherwise place the cursor over the selection.
      QMetaObject::invokeMethod(edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kpr
