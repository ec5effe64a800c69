/*
 * Drives a real FindWindow on the data directory and times what its user waits for. Each step
 * builds its own StepSession and window, with the charts loaded and their tables closed before the
 * window exists. Open times showing the window until its first rows are painted. TypeWord first
 * waits for the search of one text, then types another a key at a time, and times from the last
 * key to the rows painted, taking the median of the runs. Both rely on the window's Searched
 * signal to know a search has finished.
 */
#include "bench/find_window_steps.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/step_session.h"
#include "find/find_charts.h"
#include "find/find_window.h"
#include "find/found_records_model.h"

namespace kpr::bench {
namespace {

FindCharts LoadCharts(DataStore& store) {
  store.OpenIncomeAccounts();
  store.OpenExpenseAccounts();
  store.OpenFolders();
  FindCharts charts;
  // The account and folder tables are closed again before the window is built, and a load failure
  // becomes an exception that ends the step with its message.
  const Status loaded = LoadFindCharts(store, &charts);
  store.CloseAll();
  if (!loaded.ok()) throw std::runtime_error(loaded.message());
  return charts;
}

std::unique_ptr<FindWindow> MakeWindow(StepSession& s) {
  // Opening a record is not part of any step, so the callback throws if the window ever tries it.
  return std::make_unique<FindWindow>(s.store, s.ui, LoadCharts(s.store), [](EntryKind, uint32_t) {
    throw std::runtime_error("the bench opens no record");
  });
}

// Runs the event loop until the window's rows are shown, then paints them.
void AwaitRowsPainted(FindWindow& window, bool* shown) {
  if (!*shown) {
    QEventLoop loop;
    const QMetaObject::Connection quit = QObject::connect(&window, &FindWindow::Searched, &loop, &QEventLoop::quit);
    // The caller's own connection may already have set the flag; the loop then never runs, because
    // a search that has already finished sends no further Searched for this loop to catch.
    if (!*shown) loop.exec();
    QObject::disconnect(quit);
  }
  // A synchronous repaint, so the time includes painting the rows and not just filling the model.
  window.results_view()->viewport()->repaint();
}

void SendKey(QWidget* to, QEvent::Type type, QChar c) {
  // Key code 0 with the character as the event's text; the line edit takes the text.
  QKeyEvent key(type, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(to, &key);
}

}  // namespace

StepOutcome FindWindowSteps::Open() const {
  StepSession s(dir_);
  std::unique_ptr<FindWindow> window = MakeWindow(s);
  bool shown = false;
  // Connected before show, so a search that ends during show still sets the flag.
  QObject::connect(window.get(), &FindWindow::Searched, [&] { shown = true; });
  const Clock::time_point start = Clock::now();
  window->show();
  AwaitRowsPainted(*window, &shown);
  StepOutcome out;
  out.seconds = SecondsSince(start);
  out.rows = static_cast<uint64_t>(window->model()->rowCount());
  return out;
}

StepOutcome FindWindowSteps::TypeWord(const QString& word, const QString& before, int runs) const {
  StepSession s(dir_);
  std::unique_ptr<FindWindow> window = MakeWindow(s);
  window->show();
  window->WaitForSearch();
  QLineEdit* field = window->text_edit();
  std::vector<double> seconds;
  StepOutcome out;
  for (int i = 0; i < runs; ++i) {
    field->setText(before);
    window->WaitForSearch();
    // Focus and select-all make the first typed key replace the text of `before` instead of adding
    // to it.
    field->setFocus();
    field->selectAll();
    QApplication::processEvents();
    bool shown = false;
    const QMetaObject::Connection seen = QObject::connect(window.get(), &FindWindow::Searched, [&] { shown = true; });
    // Keys as fast as they come: the search starts once, after the pause.
    for (const QChar c : word) {
      SendKey(field, QEvent::KeyPress, c);
      SendKey(field, QEvent::KeyRelease, c);
      QApplication::processEvents();
    }
    const Clock::time_point start = Clock::now();
    // Checked after the timer starts so the check is part of no later wait; a mismatch ends the
    // step with an error instead of timing the wrong search.
    if (field->text() != word) throw std::runtime_error("the keys did not type \"" + word.toStdString() + "\"");
    AwaitRowsPainted(*window, &shown);
    seconds.push_back(SecondsSince(start));
    QObject::disconnect(seen);
    out.rows = static_cast<uint64_t>(window->model()->rowCount());
  }
  std::sort(seconds.begin(), seconds.end());
  char spread[64];
  std::snprintf(spread, sizeof spread, "runs %.3f-%.3f s", seconds.front(), seconds.back());
  out.detail = spread;
  out.seconds = seconds[seconds.size() / 2];
  return out;
}

}  // namespace kpr::bench
