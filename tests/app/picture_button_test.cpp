#include "app/picture_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace kpr {
namespace {

// A focused picture button is pressed from the keyboard as a push button
// is: Enter, Return and Space; a disabled one is not.
TEST(PictureButtonTest, EnterReturnAndSpacePressIt) {
  const struct {
    Qt::Key key;
    bool enabled;
    int clicks;
  } cases[] = {
      {Qt::Key_Return, true, 1}, {Qt::Key_Enter, true, 1}, {Qt::Key_Space, true, 1},
      {Qt::Key_Return, false, 0}, {Qt::Key_A, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " enabled " << c.enabled);
    QWidget parent;
    QToolButton* b = MakePictureButton(&parent, "BtnTest", "income", "Test", "A test");
    b->setEnabled(c.enabled);
    QSignalSpy clicked(b, &QToolButton::clicked);
    QTest::keyClick(b, c.key);
    QTest::qWait(250);  // a key press animates the click before it fires
    EXPECT_EQ(clicked.count(), c.clicks);
  }
}

}  // namespace
}  // namespace kpr
