// The check a field runs when the focus leaves it ("on exit"), shared by
// every form. A check may show a message box, which takes the focus in its
// turn: while one check runs, no other starts. A check that refuses the
// value returns false and the focus goes back to its field once the event
// that moved it is done.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QFocusEvent;
class QWidget;

namespace kpr {

class FieldCheck : public QObject {
 public:
  // Whether a focus change counts as leaving the field (the edit forms pass
  // over Cancel, help and other windows); empty: every one does.
  using When = std::function<bool(const QFocusEvent* event)>;
  // Returns false when the value was refused.
  using Check = std::function<bool()>;

  // A member of the form (never a Qt child of it): destroyed with the
  // form's own members, before its QWidget base, whose destruction moves
  // the focus and would otherwise run a check on a form already gone.
  explicit FieldCheck(When when = {});

  // REQUIRES: field outlives this object or is its sibling under one form.
  void Watch(QWidget* field, Check check);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  When when_;
  std::map<QObject*, Check> checks_;
  bool running_ = false;
};

}  // namespace kpr
