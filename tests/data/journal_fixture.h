// The change journal tests' books: three folders, and a change that
// renames them all (and adds a fourth) under a journal.
#pragma once

#include <memory>
#include <vector>

#include "data/change_journal.h"
#include "tests/support/data_dir.h"

namespace kpr::testing {

class JournalFixture : public DataDirFixture {
 protected:
  void SetUp() override {
    DataDirFixture::SetUp();
    AddFolders({1, 2, 3});
  }
  // Renames every folder to `name` under a journal; finished or not.
  void RenameFolders(const QString& name, bool finish) {
    store_->OpenFolders();
    RecordTable folders = store_->folders();
    folders.UseOrder(Order::kRecordNumber);
    auto journal = std::make_unique<ChangeJournal>(*store_, "Rename");
    for (Moved p = folders.Top(); p.Found(); p = folders.Skip(1)) {
      ASSERT_TRUE(journal->Remember(folders).ok());
    }
    ASSERT_TRUE(journal->WillAppend(folders).ok());
    ASSERT_TRUE(journal->Seal().ok());
    for (Moved p = folders.Top(); p.Found(); p = folders.Skip(1)) {
      FolderRecord folder = store_->LoadFolder();
      folder.FolName = name;
      ASSERT_TRUE(store_->StoreFolder(folder).ok());
    }
    ASSERT_TRUE(folders.AppendBlank().ok());
    ASSERT_TRUE(store_->StoreFolder({9, name}).ok());
    if (finish) {
      ASSERT_TRUE(journal->Finish().ok());
    }
    journal.reset();
    store_->CloseAll();
  }
  std::vector<QString> Names() {
    std::vector<QString> out;
    store_->OpenFolders();
    EXPECT_TRUE(store_->folders().ForEachLive([&] {
      out.push_back(store_->LoadFolder().FolName.trimmed());
      return true;
    }).ok());
    store_->CloseAll();
    return out;
  }
  const std::vector<QString> kBefore = {"Folder 1", "Folder 2", "Folder 3"};
};

}  // namespace kpr::testing
