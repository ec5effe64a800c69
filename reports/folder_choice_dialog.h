// The folder choice dialog (the form TMultFol), "Select Folder(s) to
// Include": the folders of FOLDER, any number of them selected by clicks,
// or by Space on the current item; Run takes the selected folder numbers
// (with none selected it says what to do and stays open), All selects
// every folder, Cancel (or closing the window) takes none.
#pragma once

#include <QDialog>
#include <vector>

#include "data/data_store.h"

class QListWidget;

namespace kpr {

class FolderChoiceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FolderChoiceDialog(QWidget* parent = nullptr);

  // Empties the list and the choice, then lists every folder of FOLDER in
  // number order as NumberedItemText(FolNo, FolName), none selected.
  // REQUIRES: FOLDER open.
  void Fill(DataStore& store);
  // The folder numbers taken by Run, in list order; empty otherwise.
  const std::vector<int>& folders() const { return folders_; }
  QListWidget* list() const { return list_; }

  void BtnRunClick();
  void BtnAllClick();
  void BtnCancelClick();

  // The words Run says when no folder is selected.
  static constexpr const char* kNoneSelected =
      "No folder is selected. Select the folders to include (Space selects or clears the current "
      "one), or choose All.";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidget* list_;
  std::vector<int> folders_;
  UiServices* ui_ = nullptr;
};

// The folders of the next report, in folder-number order. No folder: shows
// "Create folders before running reports" and returns none. One folder: that
// one, without asking. Several: FolderChoiceDialog through ui.RunModal; none when
// cancelled or nothing was selected. REQUIRES: FOLDER open.
std::vector<int> SelectReportFolders(DataStore& store, QWidget* parent = nullptr);

}  // namespace kpr
