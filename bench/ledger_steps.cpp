/*
 * Times the income and expense work a user waits for, each step on its own StepSession. OpenList,
 * shared by both pick lists, builds the form untimed, then times opening its tables and showing
 * the list painted. The other steps open the tables and show or fill a form first, then time only
 * the repeated action: Page Down on the expense list, or the save button. That action is repeated
 * and the per-action average reported. Each step closes all tables at the end.
 */
#include "bench/ledger_steps.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "bench/step_session.h"
#include "forms/pick_list_model.h"
#include "ledger/expense_form.h"
#include "ledger/income_form.h"
#include "ledger/pick_expense_form.h"
#include "ledger/pick_income_form.h"
#include "data/data_store.h"

namespace kpr::bench {
namespace {

using Session = StepSession;

void OpenForIncome(DataStore& s) {
  s.OpenIncomes();
  s.OpenFolders();
  s.OpenIncomeAccounts();
}

void OpenForExpense(DataStore& s) {
  s.OpenExpenses();
  s.OpenFolders();
  s.OpenExpenseAccounts();
}

// Shows the list and paints it, as the user first sees it.
void ShowPainted(PickListForm& form) {
  form.show();
  QApplication::processEvents();
  form.grid()->viewport()->repaint();
}

template <typename Form>
StepOutcome OpenList(const std::string& dir, int default_folder,
                     void (*open)(DataStore&)) {
  Session s(dir);
  int selection = 0;
  // The form is built before the clock starts, so only opening the tables and showing the list are
  // timed.
  Form form(s.store, selection, default_folder);
  const Clock::time_point start = Clock::now();
  open(s.store);
  ShowPainted(form);
  StepOutcome out;
  out.seconds = SecondsSince(start);
  out.rows = static_cast<uint64_t>(form.model()->rowCount());
  form.hide();
  s.store.CloseAll();
  return out;
}

}  // namespace

StepOutcome LedgerSteps::OpenIncomeList(int default_folder) const {
  return OpenList<PickIncomeForm>(dir_, default_folder, OpenForIncome);
}

StepOutcome LedgerSteps::OpenExpenseList(int default_folder) const {
  return OpenList<PickExpenseForm>(dir_, default_folder, OpenForExpense);
}

StepOutcome LedgerSteps::PageThroughExpenses(int pages) const {
  Session s(dir_);
  int selection = 0, folder = -1;
  PickExpenseForm form(s.store, selection, folder);
  OpenForExpense(s.store);
  ShowPainted(form);
  // Starts from the first row so that every page really moves the list.
  form.set_current_row(0);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < pages; ++i) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(form.grid(), &key);
    form.grid()->viewport()->repaint();
  }
  StepOutcome out;
  // The time of one page: the total divided by the number of pages.
  out.seconds = SecondsSince(start) / pages;
  out.rows = static_cast<uint64_t>(form.current_row());
  if (form.current_row() <= 0) throw std::runtime_error("Page Down did not move the list");
  form.hide();
  s.store.CloseAll();
  return out;
}

StepOutcome LedgerSteps::SaveNewIncomes(int count) const {
  Session s(dir_);
  int selection = 0, folder = -1;
  IncomeForm form(s.store, selection, folder);
  OpenForIncome(s.store);
  double total = 0;
  for (int i = 0; i < count; ++i) {
    // Reset before each FormShow; the save check below then reads selection again, and a value of
    // 0 or less counts as nothing saved.
    selection = 0;
    form.FormShow();
    form.date_edit()->setText("03/04/26");
    // The amount is padded to width 6, for example i = 7 gives "     7.25" and i = 1234 gives "
    // 234.25".
    form.amount_edit()->setText(QString("%1.25").arg(i % 1000, 6));
    form.description_edit()->setText(QString("bench %1").arg(i));
    const Clock::time_point start = Clock::now();
    // Only the save is timed; filling the fields before it is not.
    form.BtnSaveClick();
    total += SecondsSince(start);
    if (selection <= 0) throw std::runtime_error("a new income record was not saved");
  }
  s.store.CloseAll();
  StepOutcome out;
  out.seconds = total / count;
  out.rows = static_cast<uint64_t>(count);
  return out;
}

StepOutcome LedgerSteps::SaveEditedExpenses(int count) const {
  Session s(dir_);
  int selection = 0, folder = -1;
  ExpenseForm form(s.store, selection, folder);
  OpenForExpense(s.store);
  const uint32_t records = s.store.expenses().RecCount();
  double total = 0;
  for (int i = 0; i < count; ++i) {
    // A live record near each of `count` evenly spread places.
    uint32_t recno = static_cast<uint32_t>(1 + (uint64_t{records} * i) / count);
    // Walks forward past deleted records; with 1000 records and 50 saves, save 3 starts at 1 +
    // 1000*3/50 = 61. Running past the last record ends the step.
    for (;; ++recno) {
      if (recno > records) throw std::runtime_error("no live expense record to edit");
      const Moved at = s.store.expenses().Go(recno);
      if (!at.ok()) throw std::runtime_error(at.status.message());
      if (!s.store.expenses().Deleted()) break;
    }
    selection = static_cast<int>(recno);
    form.FormShow();
    // The month cycles 01 to 12 with a leading zero: i = 13 gives "02/15/24".
    form.date_edit()->setText(QString("%1/15/24").arg(1 + i % 12, 2, 10, QChar('0')));
    form.amount_edit()->setText("    42.50");
    const Clock::time_point start = Clock::now();
    form.BtnSaveClick();
    total += SecondsSince(start);
    // A save counts only if the dialog was accepted and the form kept the record it was given.
    if (form.result() != QDialog::Accepted || selection != static_cast<int>(recno)) {
      throw std::runtime_error("an expense record was not saved");
    }
    // Clears the result so that the next save's check cannot pass on this one's Accepted.
    form.setResult(0);
  }
  s.store.CloseAll();
  StepOutcome out;
  out.seconds = total / count;
  out.rows = static_cast<uint64_t>(count);
  return out;
}

}  // namespace kpr::bench
