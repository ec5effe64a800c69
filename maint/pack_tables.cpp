#include "maint/pack_tables.h"

namespace kpr {

void PackTables(DataStore& store) {
  struct Step {
    const char* table;
    int progress_after;
  };
  static const Step kSteps[] = {{"INC5", 40}, {"FOLDER", 50}, {"EXP5", 90}, {"ACC", 95}, {"ACCI", 100}};
  UiServices& ui = store.ui();
  ui.ShowProgress(true, "Packing Data Files");
  ui.SetProgress(10);
  QString failures;
  for (const Step& step : kSteps) {
    Status s = store.PackTable(step.table);
    if (!s.ok()) failures += "\n" + QString::fromStdString(s.message());
    ui.SetProgress(step.progress_after);
  }
  ui.ShowProgress(false, "");
  if (!failures.isEmpty()) {
    ui.Warn("Some tables could not be packed; they are unchanged." + failures);
  }
}

}  // namespace kpr
