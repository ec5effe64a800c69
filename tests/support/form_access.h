// Working a form without the mouse, as the widget tests check it: showing
// it as the active window, the stops Tab visits, the help topics it asks
// for, and the buddies of its labels.
// Header only: the tests that use it link Qt6::Test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <map>
#include <vector>

namespace kpr::testing {

// Shows `form` as the active window (where shortcuts and Tab work) and lets
// its show handlers run.
inline void ShowActive(QWidget* form) {
  form->show();
  form->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(form)) << form->objectName().toStdString();
  QApplication::processEvents();
}

// Presses `key` where the focus is, then lets queued work (field checks,
// refocusing) run.
inline void PressKey(Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  EXPECT_NE(target, nullptr);
  if (target == nullptr) return;
  QTest::keyClick(target, key);
  QApplication::processEvents();
}

// The object name of w or of its nearest named ancestor (an editable box's
// inner edit stands for the box); "(none)" for no widget.
inline QString FocusName(const QWidget* w) {
  while (w != nullptr && w->objectName().isEmpty()) w = w->parentWidget();
  return w != nullptr ? w->objectName() : QString("(none)");
}

// The widgets that hold the focus on the shown, active `form`: the one that
// has it now, then each after a Tab, `count` in all.
inline std::vector<QWidget*> TabStops(int count) {
  std::vector<QWidget*> out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) PressKey(Qt::Key_Tab);
    out.push_back(QApplication::focusWidget());
  }
  return out;
}

inline std::vector<QString> Names(const std::vector<QWidget*>& widgets) {
  std::vector<QString> out;
  for (const QWidget* w : widgets) out.push_back(FocusName(w));
  return out;
}

// Expects each stop to lie below the one before it, or on its row further
// right: the order of the layout, top to bottom, left to right.
inline void ExpectLayoutOrder(const QWidget* form, const std::vector<QWidget*>& stops) {
  for (size_t i = 1; i < stops.size(); ++i) {
    if (stops[i - 1] == nullptr || stops[i] == nullptr) continue;
    const QRect a(stops[i - 1]->mapTo(form, QPoint(0, 0)), stops[i - 1]->size());
    const QRect b(stops[i]->mapTo(form, QPoint(0, 0)), stops[i]->size());
    const bool below = b.top() >= a.bottom();
    const bool right_on_row = b.top() < a.bottom() && b.bottom() > a.top() && b.left() >= a.right();
    EXPECT_TRUE(below || right_on_row)
        << FocusName(stops[i]).toStdString() << " after " << FocusName(stops[i - 1]).toStdString();
  }
}

// Every label of `form` by its text, with its buddy's name ("" for none).
inline std::map<QString, QString> LabelBuddies(const QWidget* form) {
  std::map<QString, QString> out;
  for (const QLabel* label : form->findChildren<QLabel*>()) {
    out[label->text()] = label->buddy() != nullptr ? FocusName(label->buddy()) : QString();
  }
  return out;
}

// The topics `form` asks for (its HelpRequested(QString) signal) while `act`
// runs.
template <typename Act>
std::vector<QString> HelpTopics(QObject* form, Act act) {
  QSignalSpy spy(form, SIGNAL(HelpRequested(QString)));
  EXPECT_TRUE(spy.isValid());
  act();
  std::vector<QString> out;
  for (const QList<QVariant>& args : spy) out.push_back(args.at(0).toString());
  return out;
}

}  // namespace kpr::testing
