/*
 * A settings page whose controls edit the report font, the printer's page setup and the fiscal
 * year's starting month and day. Fill loads the page from the stored settings record at start-up.
 * The font button, the page setup button and the leave checks of the two fiscal fields act on it
 * afterwards. Every stored change reads the current record from the store, alters one part and
 * writes it back through StoreSettings, which opens the settings table, writes, and closes it
 * again.
 */
#include "app/setup_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>

#include "app/guarded.h"
#include "forms/field_check.h"
#include "reports/report_folders.h"
#include "text/amount_text.h"
#include "text/conversion_error.h"

namespace kpr {

// Returns 0 for a month outside 1..12. For example, month 4 gives kDays[3] = 30, and month 13
// gives 0.
int SetupPage::DaysInMonth(int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month >= 1 && month <= 12 ? kDays[month - 1] : 0;
}

SetupPage::SetupPage(DataStore& store, AppState& state, QPrinter* printer, QWidget* parent)
    : QWidget(parent), store_(store), state_(state), printer_(printer) {
  font_button_ = new QPushButton("Report Font", this);
  font_button_->setObjectName("BtnFont");
  font_button_->setToolTip("Change font used in reports.");
  font_line_ = new QLineEdit(this);
  font_line_->setObjectName("Edit1");
  font_line_->setAccessibleName("Report font");
  font_line_->setReadOnly(true);
  auto* page_button = new QPushButton("Page Setup", this);
  page_button->setObjectName("BtnPSetup");
  page_button->setToolTip("Change page layout/printer.");
  page_line_ = new QLineEdit(this);
  page_line_->setObjectName("Edit2");
  page_line_->setAccessibleName("Page setup");
  page_line_->setReadOnly(true);

  auto* box = new QGroupBox("  Fiscal Year Setup  ", this);
  box->setObjectName("GroupBox1");
  month_ = new QLineEdit(box);
  month_->setObjectName("MaskEdit3");
  // Mask "00; " allows up to two digits, with a space as the blank character.
  month_->setInputMask("00; ");
  month_->setMaximumWidth(48);
  day_ = new QLineEdit(box);
  day_->setObjectName("MaskEdit4");
  day_->setInputMask("00; ");
  day_->setMaximumWidth(48);
  auto* box_layout = new QGridLayout(box);
  auto* month_label = new QLabel("Start Month:", box);
  month_label->setBuddy(month_);
  auto* day_label = new QLabel("Start Day:", box);
  day_label->setBuddy(day_);
  box_layout->addWidget(month_label, 0, 0);
  box_layout->addWidget(month_, 0, 1);
  box_layout->addWidget(day_label, 1, 0);
  box_layout->addWidget(day_, 1, 1);
  fiscal_note_ = new QLabel(box);
  fiscal_note_->setObjectName("FiscalNote");
  fiscal_note_->setWordWrap(true);
  fiscal_note_->hide();
  box_layout->addWidget(fiscal_note_, 2, 0, 1, 3);
  box_layout->setColumnStretch(2, 1);
  // ok starts true, so it stays true unless the check completes and returns false.
  for (QLineEdit* edit : {month_, day_}) {
    field_check_.Watch(edit, [this, edit] {
      bool ok = true;
      Guarded(store_.ui(), [&] { ok = edit == month_ ? MonthLeft() : DayLeft(); });
      return ok;
    });
  }

  auto* help = new QPushButton("Help", this);
  help->setObjectName("BtnHelpSetup");

  auto* grid = new QGridLayout(this);
  grid->addWidget(font_button_, 0, 0);
  grid->addWidget(font_line_, 0, 1);
  grid->addWidget(page_button, 1, 0);
  grid->addWidget(page_line_, 1, 1);
  grid->addWidget(box, 2, 0, 1, 2);
  // At the foot of the page, where the other pages have theirs.
  grid->setRowStretch(3, 1);
  grid->addWidget(help, 4, 1, Qt::AlignRight | Qt::AlignBottom);

  connect(font_button_, &QPushButton::clicked, this, &SetupPage::FontClicked);
  connect(page_button, &QPushButton::clicked, this, &SetupPage::PageSetupClicked);
  // The page's help topic is "300".
  connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested("300"); });
}

// The window font is the base. The stored family replaces it only when it is not blank after
// trimming, and the stored size only when it is above 0.
void SetupPage::Fill(const QFont& window_font) {
  state_.ReportFont = window_font;
  const SettingsRecord& s = store_.Settings();
  if (!s.FontName.trimmed().isEmpty()) state_.ReportFont.setFamily(s.FontName.trimmed());
  if (s.FontSize > 0) state_.ReportFont.setPointSize(s.FontSize);
  RefreshFontLine();
  RefreshPageSetupLine();
  // A start damaged outside the program is shown as the reports use it.
  int month = s.FyMonth, day = s.FyDay;
  // Adjusts month and day in place and returns false when the stored pair had to change. Only then
  // is the note shown, with the stored values beside the ones in use.
  const bool whole = ClampFiscalStart(&month, &day);
  month_->setText(QString::number(month));
  day_->setText(QString::number(day));
  fiscal_note_->setText(QString("The fiscal year start stored in KPR1.dbf (month %1, day %2) is not "
                                "a day of the year; reports use month %3, day %4 until it is set "
                                "here.")
                            .arg(s.FyMonth)
                            .arg(s.FyDay)
                            .arg(month)
                            .arg(day));
  fiscal_note_->setVisible(!whole);
  const bool writable = !store_.read_only();
  // A read-only store disables the controls that would write a setting.
  for (QWidget* w : std::initializer_list<QWidget*>{font_button_, month_, day_}) {
    w->setEnabled(writable);
  }
}

QString SetupPage::FontLine() const { return font_line_->text(); }
QString SetupPage::PageSetupLine() const { return page_line_->text(); }

void SetupPage::RefreshFontLine() {
  const QFont& f = state_.ReportFont;
  // When pointSize() gives no whole size, the fractional size is rounded instead, so a 10.5 pt
  // font reads "family@11" (qRound rounds halves away from zero).
  const int points = f.pointSize() > 0 ? f.pointSize() : qRound(f.pointSizeF());
  font_line_->setText(f.family() + "@" + QString::number(points));
}

void SetupPage::RefreshPageSetupLine() {
  // With no printers installed, no printer object, or PDF output, the line reads as a PDF file.
  // The orientation still comes from the printer when there is one, and is Portrait without one.
  if (QPrinterInfo::availablePrinterNames().isEmpty() || printer_ == nullptr ||
      printer_->outputFormat() == QPrinter::PdfFormat) {
    page_line_->setText("PDF file (no printer installed)-" +
                        QString(printer_ && printer_->pageLayout().orientation() ==
                                                QPageLayout::Landscape
                                    ? "Landscape"
                                    : "Portrait"));
    return;
  }
  // The printer name with its orientation, for example "name-Landscape".
  page_line_->setText(printer_->printerName() +
                      (printer_->pageLayout().orientation() == QPageLayout::Landscape
                           ? "-Landscape"
                           : "-Portrait"));
}

void SetupPage::StoreSettings(const SettingsRecord& settings) {
  store_.OpenSettings();
  Status s = store_.StoreSettings(settings);
  // The table is closed even when the write failed, and a failed close ends the program. A failed
  // write is only warned about.
  store_.ExitOnFailure(store_.settings().Close());
  if (!s.ok()) {
    store_.ui().Warn(QString::fromStdString(s.message()));
  }
}

void SetupPage::FontClicked() {
  // A cancelled dialog leaves its preset.
  store_.ui().ChooseFont(&state_.ReportFont, "Report Font");
  RefreshFontLine();
  // The record is written back even when the dialog was cancelled, with the unchanged font.
  SettingsRecord settings = store_.Settings();
  settings.FontName = state_.ReportFont.family();
  settings.FontSize = state_.ReportFont.pointSize() > 0 ? state_.ReportFont.pointSize()
                                                        : qRound(state_.ReportFont.pointSizeF());
  StoreSettings(settings);
}

void SetupPage::PageSetupClicked() {
  // With no printer nothing opens, and the line is only refreshed.
  if (printer_ != nullptr) store_.ui().SetUpPage(printer_);
  RefreshPageSetupLine();
}

int SetupPage::WholeNumber(const QLineEdit* edit) const {
  return TextToInteger(edit->text());
}

bool SetupPage::MonthLeft() {
  const int month = WholeNumber(month_);
  if (month < 1 || month > 12) {
    store_.ui().Inform("Month must be between 1 and 12");
    return false;
  }
  // A stored day below 1 becomes 1, and a day past the new month's length is cut to that length
  // and shown. For example, day 31 with month 4 becomes 30.
  SettingsRecord settings = store_.Settings();
  settings.FyMonth = month;
  if (settings.FyDay < 1) settings.FyDay = 1;
  if (DaysInMonth(month) < settings.FyDay) {
    settings.FyDay = DaysInMonth(month);
    day_->setText(QString::number(settings.FyDay));
  }
  StoreSettings(settings);
  // After the month is stored, the stored pair is a real day, so the note no longer applies.
  fiscal_note_->hide();
  return true;
}

bool SetupPage::DayLeft() {
  const int day = WholeNumber(day_);
  // Checked against the stored month, which is the month last accepted by MonthLeft, not the month
  // field's text. A damaged stored month outside 1..12 gives 0 days, so every day is refused until
  // a month is set. For example, day 29 in month 2 is refused.
  if (day < 1 || day > DaysInMonth(store_.Settings().FyMonth)) {
    store_.ui().Inform("Invalid Day for Specified Month");
    return false;
  }
  SettingsRecord settings = store_.Settings();
  settings.FyDay = day;
  StoreSettings(settings);
  fiscal_note_->hide();
  return true;
}


}  // namespace kpr
