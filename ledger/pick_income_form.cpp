/*
 * Income pick list: the same filtering as the expense list, but over the income table, with five
 * cells per row: date, folder, amount, description and record number.
 */
#include "ledger/pick_income_form.h"

#include "text/amount_text.h"
#include "data/data_store.h"
#include "text/locale_formats.h"

namespace kpr {

PickIncomeForm::PickIncomeForm(DataStore& store, int& selection, const int& default_folder,
                               QWidget* parent)
    : PickEntryForm(store, default_folder, "TPickInc", "Select Item", "510", QSize(487, 402), 441,
                    {{"Date", 64},
                     {"Folder", 48},
                     {.heading = "Amount", .width = 96, .amount = true},
                     {"Description", 240, true},
                     {"RecNo", 80}},
                    selection, parent) {
  NameButtons("Button1", "Button2", "Button3");
}

PickEntryForm::Source PickIncomeForm::source() const {
  DataStore& s = store();
  return {s.incomes(), s.inc_f().FolNo, s.inc_f().Archive};
}

QStringList PickIncomeForm::Row(uint32_t recno) {
  // Reads the record the table is already on, as the expense row does; recno only fills the last
  // cell.
  const IncomeRecord r = store().LoadIncome();
  return {r.IncDate.isValid() ? LocaleFormats::DateToText(r.IncDate.date()) : QString(),
          QString::number(r.FolNo), r.IncAmt.ToText("%12.2n"), r.IncDesc,
          QString::number(recno)};
}

}  // namespace kpr
