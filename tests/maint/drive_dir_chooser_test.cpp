// The drive and directory chooser: it opens where the user chose last (the
// data directory the first time), takes a directory typed or pasted in its
// path field, and makes a new folder there.
#include "maint/drive_dir_chooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

class DriveDirChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(Q(root_.path())).mkpath("data");
    QDir(Q(root_.path())).mkpath("save/2026");
    chooser_.set_volume_source([this] {
      return std::vector<Volume>{{Q(root_.path()), "DISK", "/dev/test", "ext4", 1 << 30, false}};
    });
    chooser_.set_home(Q(root_.File("data")));
  }
  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  QString Path(const char* sub) const { return Q(root_.File(sub)); }

  testing::TempDir root_;
  testing::ScriptedUi ui_;
  DriveDirChooser chooser_{ui_};
};

TEST_F(DriveDirChooserTest, OpensOnTheDataDirectoryThenWhereTheUserChoseLast) {
  chooser_.SetUp("Choose Backup Drive & Directory", "Backup", QString());
  EXPECT_EQ(chooser_.current(), Path("data"));
  chooser_.SelectDirectory(Path("save/2026"));
  chooser_.findChild<QPushButton*>("BtnOK")->click();
  EXPECT_EQ(chooser_.chosen(), Path("save/2026"));
  // The next backup, and a restore after it, open where that one chose.
  chooser_.SetUp("Choose Drive & Directory Containing BACKUP", "Restore", QString());
  EXPECT_EQ(chooser_.current(), Path("save/2026"));
  chooser_.SelectDirectory(Path("save"));
  chooser_.findChild<QPushButton*>("BtnCancel")->click();
  EXPECT_EQ(chooser_.chosen(), "");
  chooser_.SetUp("Choose Backup Drive & Directory", "Backup", QString());
  EXPECT_EQ(chooser_.current(), Path("save"));
  // A directory given by the caller wins.
  chooser_.SetUp("Choose Backup Drive & Directory", "Backup", Path("data"));
  EXPECT_EQ(chooser_.current(), Path("data"));
}

TEST_F(DriveDirChooserTest, APathTypedInTheFieldIsSelectedAndANewFolderMade) {
  chooser_.SetUp("Choose Backup Drive & Directory", "Backup", QString());
  chooser_.show();
  QLineEdit* field = chooser_.path_field();
  EXPECT_EQ(field->text(), Path("data"));
  // Enter selects what the field names and leaves the window open.
  field->setText(Path("save/2026"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(chooser_.current(), Path("save/2026"));
  EXPECT_TRUE(chooser_.isVisible());
  field->setText(Path("no/such"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"There is no directory " + Path("no/such") + "."});
  EXPECT_EQ(chooser_.current(), Path("save/2026"));
  // Make Folder makes the folder the field names, and selects it.
  field->setText(Path("save/2027"));
  chooser_.findChild<QPushButton*>("BtnMakeFolder")->click();
  EXPECT_TRUE(QDir(Path("save/2027")).exists());
  EXPECT_EQ(chooser_.current(), Path("save/2027"));
  // A path typed and not yet entered is taken by OK.
  field->setText(Path("data"));
  chooser_.findChild<QPushButton*>("BtnOK")->click();
  EXPECT_EQ(chooser_.chosen(), Path("data"));
}

}  // namespace
}  // namespace kpr
