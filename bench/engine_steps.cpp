/*
 * Runs the engine-level benchmark steps on dir_: generating a data directory, rebuilding its
 * indexes through DataStore, and walking, seeking and packing the incomes table through Engine
 * directly. The walks feed every field of each visited record into a RowSink, whose outcome
 * becomes the step's result. Each step opens and closes its own tables, and every failure leaves
 * as std::runtime_error.
 */
#include "bench/engine_steps.h"

#include <cstdio>
#include <stdexcept>

#include "bench/row_sink.h"
#include "data/data_store.h"
#include "engine/engine.h"
#include "tools/console_ui.h"
#include "tools/generated_data.h"

namespace kpr::bench {
namespace {

void ThrowIfFailed(const Status& s) {
  if (!s.ok()) throw std::runtime_error(s.message());
}

// Opens INC5 and stops when its index reports a problem, since the walks below rely on its tags.
Table* OpenIncomes(Engine& engine) {
  Table* t = nullptr;
  ThrowIfFailed(engine.Open("INC5", &t));
  if (!t->index_problem().empty()) throw std::runtime_error(t->index_problem());
  return t;
}

// Makes the named tag the order for Top, Skip and Seek; a missing tag is an error rather than a
// silent walk in record order.
void SelectTag(Engine& engine, Table* t, const char* name) {
  Tag* tag = nullptr;
  ThrowIfFailed(engine.FindTag(t, name, &tag));
  if (tag == nullptr) throw std::runtime_error(t->file_name() + ": no tag " + name);
  t->SelectTag(tag);
}

void WriteRow(Table* t, int field_count, RowSink& sink) {
  sink.Begin(t->RecNo());
  for (int i = 0; i < field_count; ++i) sink.Field(t->Text(i));
  sink.End();
}

}  // namespace

// Fixed options and seed, so a given size always generates the same data.
StepOutcome EngineSteps::Generate(const DataSize& size) const {
  GenerateOptions o;
  o.incomes = size.incomes;
  o.expenses = size.expenses;
  o.accounts = 40;
  o.folders = 8;
  o.years = 3;
  o.deleted = 0.02;
  o.seed = 1;
  const Status s = WriteGeneratedData(dir_, o);
  if (!s.ok()) throw std::runtime_error(s.message());
  StepOutcome out;
  out.rows = size.incomes + size.expenses;
  return out;
}

StepOutcome EngineSteps::Reindex() const {
  ConsoleUi ui;
  DataStore store(dir_, &ui);
  store.SetExitHandler([](const std::string& message) {
    throw std::runtime_error(message);
  });
  store.RebuildIndexes(false);
  return {};
}

StepOutcome EngineSteps::WalkIncomesByDate() const {
  Engine engine(dir_);
  Table* t = OpenIncomes(engine);
  SelectTag(engine, t, "IncDate");
  const int fields = static_cast<int>(t->fields().size());
  RowSink sink;
  Positioned p = t->Top();
  // Ends at the first position not on a record, then checks its status so an error is told apart
  // from the end of the table.
  for (; p == Table::kOnRecord; p = t->Skip(1)) WriteRow(t, fields, sink);
  ThrowIfFailed(p.status());
  ThrowIfFailed(engine.CloseAll());
  return sink.Outcome();
}

StepOutcome EngineSteps::ScanIncomeAccount(int account) const {
  Engine engine(dir_);
  Table* t = OpenIncomes(engine);
  SelectTag(engine, t, "IncAcc");
  const int acc_field = t->FieldIndex("IncAcc");
  if (acc_field < 0) throw std::runtime_error(t->file_name() + ": no field IncAcc");
  char key[16];
  // Account 17 becomes two spaces then 17: four characters, right-aligned, as the tag's key holds
  // it.
  std::snprintf(key, sizeof key, "%4d", account);  // STR(IncAcc, 4, 0)
  const std::string_view want(key, 4);
  const int fields = static_cast<int>(t->fields().size());
  RowSink sink;
  Positioned p = t->Seek(want);
  // The loop goes on only while the record's raw IncAcc text equals the key, so it stops at the
  // first record of another account.
  for (; p == Table::kOnRecord && t->RawText(acc_field) == want; p = t->Skip(1)) {
    WriteRow(t, fields, sink);
  }
  ThrowIfFailed(p.status());
  ThrowIfFailed(engine.CloseAll());
  return sink.Outcome();
}

StepOutcome EngineSteps::PackIncomes() const {
  Engine engine(dir_);
  engine.set_access_mode(1);
  Table* t = OpenIncomes(engine);
  const Status s = t->Pack();
  if (!s.ok()) throw std::runtime_error(s.message());
  StepOutcome out;
  // RecCount after Pack gives the records left once deleted ones are removed.
  out.rows = t->RecCount();
  const Status c = engine.Close(t);
  if (!c.ok()) throw std::runtime_error(c.message());
  return out;
}

}  // namespace kpr::bench
