/*
 * Expense pick list: gives PickEntryForm the expense table and the folder and archive fields it
 * filters on, and turns the table's current record into the seven cells of a row, with the record
 * number last.
 */
#include "ledger/pick_expense_form.h"

#include "text/amount_text.h"
#include "data/data_store.h"
#include "text/locale_formats.h"

namespace kpr {

PickExpenseForm::PickExpenseForm(DataStore& store, int& selection, const int& default_folder,
                                 QWidget* parent)
    : PickEntryForm(store, default_folder, "TPickExp", "Select Expense", "530", QSize(527, 402),
                    481,
                    {{"Date", 64},
                     {"Acc#", 32},
                     {"Fol#", 32},
                     {"Check#", 64},
                     // Every amount the field holds, whole.
                     {.heading = "Amount", .width = 72, .fit = "-999,999.99", .amount = true},
                     {"Paid To", 240, true},
                     {"RecNo", 80}},
                    selection, parent) {}

PickEntryForm::Source PickExpenseForm::source() const {
  DataStore& s = store();
  return {s.expenses(), s.exp_f().FolNo, s.exp_f().Archive};
}

QStringList PickExpenseForm::Row(uint32_t recno) {
  // Reads whatever record the table is positioned on; recno is only printed, so the caller must
  // move the table to that record first.
  const ExpenseRecord r = store().LoadExpense();
  // An invalid date shows as an empty cell.
  return {r.ExpDate.isValid() ? LocaleFormats::DateToText(r.ExpDate.date()) : QString(),
          QString::number(r.AccNo),
          QString::number(r.FolNo),
          QString::number(r.CheckNo),
          r.Amount.ToText("%12.2n"),
          r.PayTo,
          QString::number(recno)};
}

}  // namespace kpr
