/*
 * Runs the rate change dialog: an expense account, an old and a new rate in masked boxes, and a
 * date range. Apply turns these into a RateChangeRequest and calls ApplyRateChange. FormShow must
 * run first: it builds the locale's input masks and sets the defaults. The dialog filters keys on
 * both rate boxes. Typing the decimal separator reformats the box's text into the fixed rate
 * layout instead of inserting the character. Apply reads the boxes back with the blanks removed.
 * It checks the request, runs it and closes only on success.
 */
#include "bulk/rate_change_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "bulk/rate_change.h"
#include "data/data_store.h"
#include "text/amount_text.h"
#include "text/clock.h"
#include "text/conversion_error.h"
#include "text/date_text.h"
#include "text/locale_formats.h"

namespace kpr {
namespace {

// The cursor goes after the separator, at index 6.
constexpr int kRateSeparatorAt = 5;  // five places before the separator
// Five integer places, the separator and four decimals make ten characters, matching the mask; 1
// gives "    1.0000".
const char kRateFormat[] = "%10.4f";

// The two notes at the top: white bold text on a black rounded panel.
QWidget* NotePanel(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("NotePanel");
  panel->setStyleSheet(
      "QFrame#NotePanel { background-color: black; border-radius: 10px; }"
      "QLabel { color: white; font-weight: bold; background: transparent; }");
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(12, 10, 12, 10);
  // Each note is a pair of object name and text.
  const char* notes[][2] = {
      {"Label6",
       "This option is provided to update rate based expenses in the event of a retroactive "
       "change in the allowable rate (e.g., Distance based auto travel expenses)."},
      {"Label7",
       "The selected account must include only expenses that are based on the rate to be "
       "changed."}};
  for (const auto& [name, text] : notes) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  return panel;
}

// A rate as typed: blanks ignored. Throws ConversionError.
double RateValue(const QLineEdit* edit) {
  // displayText holds the mask's blank places as spaces, so "    2.5000" becomes "2.5000" before
  // it is parsed.
  QString text = edit->displayText();
  text.remove(' ');
  return TextToFloat(text);
}

QString Records(long n) {
  return QString::number(n) + (n == 1 ? " expense record" : " expense records");
}

}  // namespace

RateChangeDialog::RateChangeDialog(DataStore& store, QWidget* parent)
    : BulkDialog(store, "TRateChange", QSize(435, 338), "540", "BtnApply", "Apply", parent) {
  setWindowTitle("Rate Change");
  account_ = MakeChoiceBox("ComboBox1", /*editable=*/true);
  account_->setAccessibleName("Account");
  // An editable combo's own line edit gets the same accessible name.
  if (account_->lineEdit() != nullptr) account_->lineEdit()->setAccessibleName("Account");
  auto rate_edit = [this](const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("99999999999") + 16);
    // The filter routes the separator key to eventFilter.
    edit->installEventFilter(this);
    return edit;
  };
  old_rate_ = rate_edit("MaskEdit1");
  new_rate_ = rate_edit("MaskEdit2");
  from_ = MakeDateEdit("MaskEdit3");
  through_ = MakeDateEdit("MaskEdit4");
  AddField("Apply to Account:", account_);
  AddField("Old Expense Rate:", old_rate_);
  AddField("New Expense Rate:", new_rate_);
  AddField("Apply to Expenses Dated from:", from_, "Through:", through_);
  FinishLayout(NotePanel(this));
  connect(action_button(), &QPushButton::clicked, this, &RateChangeDialog::BtnApplyClick);
}

void RateChangeDialog::FormShow() {
  action_button()->setEnabled(true);
  // Five places for digits, blanks or a sign, the separator, four decimals.
  const QString mask = "#####" + QString(LocaleFormats::DecimalSeparator()) + "0000; ";
  old_rate_->setInputMask(mask);
  new_rate_->setInputMask(mask);
  if (FillChoices(account_, store().expense_accounts(), store().acc_f().AccNo,
                  store().acc_f().AcDesc) == 0) {
    store().ui().Inform("Expense Accounts must be defined before entering Expense Records");
    action_button()->setEnabled(false);
  }
  // Both rates start equal, so the check refuses Apply until one of them is changed.
  old_rate_->setText(FormatNumber(1, kRateFormat));
  new_rate_->setText(old_rate_->displayText());
  const QDate today = Clock::Today();
  from_->ShowDate(QDate(today.year(), 1, 1));
  through_->ShowDate(today);
  account_->setFocus();
}

void RateChangeDialog::RateSeparatorTyped(QLineEdit* edit) {
  try {
    // The text is rebuilt in the "%10.4f" layout, e.g. a box holding 12 becomes "   12.0000", with
    // the separator at index 5.
    edit->setText(FormatAmountText(edit->displayText(), kRateFormat));
  } catch (const ConversionError& e) {
    // Unreadable text shows the message and leaves the text and cursor as they were.
    store().ui().Warn(e.message());
    return;
  }
  edit->setCursorPosition(kRateSeparatorAt + 1);
}

void RateChangeDialog::BtnApplyClick() {
  RateChangeRequest request;
  try {
    request.old_rate = RateValue(old_rate_);
    request.new_rate = RateValue(new_rate_);
    const std::optional<QDate> from = from_->Value(), through = through_->Value();
    const std::optional<int> account = account_->Number();
    // A missing date or account joins the same catch, so every bad value gives one warning.
    if (!from || !through || !account) throw ConversionError(kConversion);
    // The dates go through CenturyWindow at midnight; the request expects dates taken after it.
    request.from = CenturyWindow(QDateTime(*from, QTime(0, 0))).date();
    request.through = CenturyWindow(QDateTime(*through, QTime(0, 0))).date();
    request.account = *account;
  } catch (const ConversionError&) {
    store().ui().Warn(kConversion);
    return;
  }
  // The dialog checks the request here so a refusal keeps it open without touching the table.
  if (const std::optional<QString> refusal = CheckRateChange(request)) {
    store().ui().Warn(*refusal);
    return;
  }
  long changed = 0;
  const Status status = ApplyRateChange(store(), request, &changed);
  if (!status.ok()) {
    ShowFailure(status);
    return;
  }
  // A change of no records gets its own sentence.
  store().ui().Inform(changed == 0 ? QString("No expense of the account is dated in the range: "
                                             "nothing was changed.")
                                   : Records(changed) + " changed to the new rate.");
  accept();
}

bool RateChangeDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == old_rate_ || watched == new_rate_)) {
    if (static_cast<QKeyEvent*>(event)->text() == QString(LocaleFormats::DecimalSeparator())) {
      RateSeparatorTyped(static_cast<QLineEdit*>(watched));
      // The key is swallowed; the reformatted text already holds the separator.
      return true;
    }
  }
  // Every other event, and every key on other widgets, goes to the base class.
  return BulkDialog::eventFilter(watched, event);
}

}  // namespace kpr
