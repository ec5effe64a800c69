/*
 * Turns the import preview into books records. Ticked preview lines become IncomeRecord or
 * ExpenseRecord values, and lines carrying a bank id also get an ImportedIdRecord keyed by
 * RecordKey. Every record image is built before the ChangeJournal is sealed. The images are then
 * appended, and the journal is finished or rolled back as one unit. ImportSummary turns the counts
 * into one sentence.
 */
#include "statement/statement_import.h"

#include <QFileInfo>

#include "data/change_journal.h"
#include "data/statement_tables.h"
#include "statement/payee_fold.h"
#include "text/date_text.h"

namespace kpr {
namespace {

// Only the date goes into the record. A local time would ask the C
// library for the time zone (which reads its file again each time) once
// for each of a hundred thousand lines.
QDateTime Midnight(const QDate& date) { return QDateTime(date, QTime(0, 0), Qt::UTC); }

// n == 1 picks the singular form: Count(3, "line was", "lines were") gives "3 lines were".
QString Count(long n, const char* one, const char* many) {
  return QString::number(n) + " " + (n == 1 ? one : many);
}

}  // namespace

QString ImportSummary(const StatementImportResult& r) {
  QString text = QStringLiteral("%1 income and %2 expense records were added")
                     .arg(r.incomes)
                     .arg(r.expenses);
  // For example, 2 duplicates and 1 problem give "...; 3 lines were left out: 2 already in the
  // books, 1 that could not be read."
  const long left = r.duplicates + r.unticked + r.problems;
  if (left == 0) return text + ".";
  QStringList why;
  if (r.duplicates > 0) why << QString::number(r.duplicates) + " already in the books";
  if (r.unticked > 0) why << QString::number(r.unticked) + " not ticked";
  if (r.problems > 0) {
    why << Count(r.problems, "that could not be read", "that could not be read");
  }
  return text + "; " + Count(left, "line was", "lines were") + " left out: " + why.join(", ") + ".";
}

Status ImportStatement(DataStore& store, const StatementPreview& preview, const QDate& today,
                       StatementImportResult* result) {
  *result = StatementImportResult();
  result->problems = static_cast<long>(preview.problems.size());
  std::vector<IncomeRecord> incomes;
  std::vector<ExpenseRecord> expenses;
  std::vector<ImportedIdRecord> ids;
  const QString file_name = QFileInfo(QString::fromStdString(preview.file)).fileName();
  for (const PreviewLine& p : preview.lines) {
    if (!p.ticked) {
      // An unticked line counts as a duplicate when the preview marked it so, otherwise as
      // unticked.
      ++(p.status() == LineStatus::kDuplicate ? result->duplicates : result->unticked);
      continue;
    }
    // Checked while building, before any table is opened, so a line without an account means
    // nothing is written at all.
    if (p.account == 0) {
      return Status::InvalidArgument(preview.file + " line " + std::to_string(p.source.line) +
                                     ": no account is chosen for it; nothing was imported");
    }
    const StatementLine& line = p.source;
    if (p.income) {
      IncomeRecord r;
      r.IncAcc = p.account;
      r.IncDate = Midnight(line.date);
      r.IncDesc = p.payee;
      r.IncAmt = line.amount;
      r.FolNo = p.folder;
      incomes.push_back(std::move(r));
    } else {
      ExpenseRecord r;
      r.ExpDate = Midnight(line.date);
      QString check_text = line.check.trimmed();
      // "#1234" and "# 1234" both read as 1234.
      if (check_text.startsWith('#')) check_text = check_text.mid(1).trimmed();
      bool numeric = false;
      const qlonglong check = check_text.toLongLong(&numeric);
      // A check number the field cannot hold stays in the memo's place
      // rather than being cut.
      r.CheckNo = numeric && check > 0 && check <= 99999999 ? static_cast<int32_t>(check) : 0;
      r.AccNo = p.account;
      r.FolNo = p.folder;
      r.PayTo = p.payee;
      // Expenses are stored as positive amounts, because a statement line has money out as
      // negative.
      r.Amount = -line.amount;
      r.EMemo = line.memo;
      if (r.CheckNo == 0 && !check_text.isEmpty() && r.EMemo.isEmpty()) {
        r.EMemo = "Check " + check_text;
      }
      expenses.push_back(std::move(r));
    }
    if (!line.id.empty()) {
      const char kind = p.income ? 'I' : 'E';
      // The key uses the unsigned amount and the first 30 characters of the payee, folded,
      // matching what RecordKey describes.
      const Money magnitude = p.income ? line.amount : -line.amount;
      ids.push_back({line.account, line.id, file_name, today, kind,
                     RecordKey(kind, DateNumber(line.date), magnitude.cents(), FoldText(p.payee.left(30)))});
    }
  }
  // Nothing is ticked, so nothing is opened or written; only the problem, duplicate and unticked
  // counts are returned.
  if (incomes.empty() && expenses.empty()) return Status::OK();

  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Importing Bank Statement");
  store.OpenIncomes();
  store.OpenExpenses();
  StatementTables tables(store);
  // id_table starts empty and OpenImportedIds fills it in.
  RecordTable inc = store.incomes(), exp = store.expenses(), id_table(nullptr, nullptr, {});
  std::string income_images, expense_images, id_images;
  Status s = tables.OpenImportedIds(&id_table);
  // Every record composed, with its checks, before the journal is sealed.
  if (s.ok()) s = store.IncomeRecordImages(incomes, &income_images);
  if (s.ok()) s = store.ExpenseRecordImages(expenses, &expense_images);
  if (s.ok()) s = tables.ImportedIdImages(ids, &id_images);
  ChangeJournal journal(store, "Statement import");
  if (s.ok()) s = journal.WillAppend(inc);
  if (s.ok()) s = journal.WillAppend(exp);
  if (s.ok()) s = journal.WillAppend(id_table);
  if (s.ok()) s = journal.Seal();
  if (!s.ok()) {
    const Status closed = store.CloseEvery();
    ui.ShowProgress(false, "");
    return s.ok() ? closed : s;
  }
  ui.SetProgress(30);
  // Empty image sets are skipped. The table is still covered by WillAppend above.
  if (!income_images.empty()) s = journal.Append(inc, income_images);
  ui.SetProgress(60);
  if (s.ok() && !expense_images.empty()) s = journal.Append(exp, expense_images);
  if (s.ok() && !id_images.empty()) s = journal.Append(id_table, id_images);
  ui.SetProgress(90);
  if (s.ok()) s = journal.Finish();
  if (!s.ok()) {
    (void)journal.RollBack();  // one that fails ends the program itself
    (void)store.CloseEvery();
    ui.ShowProgress(false, "");
    return s;
  }
  s = store.CloseEvery();
  ui.ShowProgress(false, "");
  if (!s.ok()) return s;
  // Counts are filled in only after the records are written and every table is closed.
  result->incomes = static_cast<long>(incomes.size());
  result->expenses = static_cast<long>(expenses.size());
  return Status::OK();
}

}  // namespace kpr
