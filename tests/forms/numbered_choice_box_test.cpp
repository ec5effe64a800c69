// The choice box of numbered records: the live records in number order as
// "nnnn - text" items, the item of a number chosen (or the first), and the
// chosen number read back, none when nothing is chosen or the text of an
// editable box was typed over.
#include <QWidget>

#include "forms/numbered_choice_box.h"
#include "tests/support/data_dir.h"

namespace kpr::testing {
namespace {

class NumberedChoiceBoxTest : public DataDirFixture {
 protected:
  // As the fixture names it, blank-padded as stored.
  static QString Folder(int n) {
    return NumberedItemText(n, QString("Folder %1").arg(n).leftJustified(30));
  }

  static QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
  }

  Status Fill(NumberedChoiceBox& box, std::optional<int> number) {
    return box.Fill(store_->folders(), store_->fol_f().FolNo, store_->fol_f().FolName, number);
  }

  QWidget form_;
};

TEST_F(NumberedChoiceBoxTest, ItemTextsAndTheirNumbers) {
  EXPECT_EQ(NumberedItemText(3, "Sales"), "   3 - Sales");
  EXPECT_EQ(NumberedItemText(1234, "Rent"), "1234 - Rent");
  EXPECT_EQ(NumberedItemText(-1, "No Default"), "  -1 - No Default");
  struct Case {
    QString item;
    std::optional<int> number;
  };
  for (const Case& c : {Case{"   3 - Sales", 3}, Case{"1234 - Rent", 1234},
                        Case{"  -1 - No Default", -1}, Case{"", std::nullopt},
                        Case{"    - blank number", std::nullopt}, Case{"ab12 - x", std::nullopt}}) {
    EXPECT_EQ(NumberOfItemText(c.item), c.number) << c.item.toStdString();
  }
}

TEST_F(NumberedChoiceBoxTest, FillsWithTheLiveRecordsInNumberOrderAndChoosesTheNumber) {
  AddFolders({5, 1, 3, 7});
  store_->OpenFolders();
  ASSERT_TRUE(store_->folders().Go(4).ok());  // folder 7
  ASSERT_TRUE(store_->folders().Delete().ok());
  struct Case {
    std::optional<int> number;  // to choose
    int index, chosen;
  };
  const Case cases[] = {{3, 1, 3}, {5, 2, 5}, {4, 0, 1}, {7, 0, 1}, {std::nullopt, 0, 1}};
  for (const bool editable : {false, true}) {
    NumberedChoiceBox box("ComboBox1", editable, &form_);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "editable " << editable << ", number "
                                        << c.number.value_or(-99));
      ASSERT_TRUE(Fill(box, c.number).ok());
      EXPECT_EQ(Items(box), (QStringList{Folder(1), Folder(3), Folder(5)}));
      EXPECT_EQ(box.currentIndex(), c.index);
      EXPECT_EQ(box.Number(), c.chosen);
    }
  }
}

TEST_F(NumberedChoiceBoxTest, EmptyTableLeavesNothingChosen) {
  store_->OpenFolders();
  NumberedChoiceBox box("ComboBox1", /*editable=*/true, &form_);
  box.addItem("left from before");
  ASSERT_TRUE(Fill(box, 1).ok());
  EXPECT_EQ(box.count(), 0);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.Number(), std::nullopt);
}

TEST_F(NumberedChoiceBoxTest, TypedOverTextOfAnEditableBoxIsNoChoice) {
  AddFolders({1, 2});
  store_->OpenFolders();
  NumberedChoiceBox box("ComboBox1", /*editable=*/true, &form_);
  ASSERT_TRUE(Fill(box, 2).ok());
  box.setEditText("   2 - Fol");
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(box.Number(), std::nullopt);
  box.setEditText(Folder(1));  // an item's text, not the chosen item's
  EXPECT_EQ(box.Number(), std::nullopt);
  box.setCurrentIndex(0);
  EXPECT_EQ(box.Number(), 1);
}

// The main window's folder box lists "No Default" first, then the folders.
TEST_F(NumberedChoiceBoxTest, AddRecordsKeepsTheItemsBeforeThem) {
  AddFolders({2, 1});
  store_->OpenFolders();
  NumberedChoiceBox box("FolderCBox", /*editable=*/false, &form_);
  box.addItem("  -1 - No Default");
  ASSERT_TRUE(box.AddRecords(store_->folders(), store_->fol_f().FolNo, store_->fol_f().FolName).ok());
  EXPECT_EQ(Items(box), (QStringList{"  -1 - No Default", Folder(1), Folder(2)}));
  EXPECT_EQ(box.currentIndex(), 0);
  EXPECT_EQ(box.Number(), -1);
}

}  // namespace
}  // namespace kpr::testing
