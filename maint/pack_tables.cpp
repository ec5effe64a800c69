/*
 * Packs the five data tables one after another through DataStore::PackTable and collects each
 * failure's message without stopping. PackEachTable reports a fixed progress position after each
 * table. PackTables wraps it in the progress box and turns any failures into a single warning.
 */
#include "maint/pack_tables.h"
#include "data/table_names.h"

namespace kpr {

std::vector<std::string> PackEachTable(DataStore& store, const std::function<void(int)>& progress) {
  struct Step {
    const char* table;
    int progress_after;
  };
  // progress_after is the position once that table is done. EXP5 gets the largest share (50 to 90)
  // and FOLDER, ACC and ACCI a few points each.
  static const Step kSteps[] = {{kIncomeTable, 40}, {kFolderTable, 50}, {kExpenseTable, 90}, {kExpenseAccountTable, 95}, {kIncomeAccountTable, 100}};
  std::vector<std::string> failures;
  for (const Step& step : kSteps) {
    Status s = store.PackTable(step.table);
    // A failure neither stops the loop nor holds back the progress, so the later tables are still
    // packed.
    if (!s.ok()) failures.push_back(s.message());
    if (progress) progress(step.progress_after);
  }
  return failures;
}

void PackTables(DataStore& store) {
  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Packing Data Files");
  ui.SetProgress(10);
  const std::vector<std::string> failures =
      PackEachTable(store, [&ui](int position) { ui.SetProgress(position); });
  ui.ShowProgress(false, "");
  if (!failures.empty()) {
    QString text = "Some tables could not be packed; they are unchanged.";
    for (const std::string& f : failures) text += "\n" + QString::fromStdString(f);
    ui.Warn(text);
  }
}

}  // namespace kpr
