/*
 * Edits one folder. FormShow loads the folder at record selection_, or proposes the next number
 * for a new folder, and keeps its number in loaded_no_. Save compares the typed number with
 * loaded_no_ to choose between adding, storing in place, renumbering to a free number and merging
 * into an existing folder. It asks before renumbering or merging. Delete removes the folder and
 * everything filed in it after a warning. When the dialog is accepted, selection_ holds the chosen
 * record, or 0 after a delete.
 */
#include "classify/folder_form.h"

#include <QLineEdit>
#include <QPushButton>

#include "classify/folder_operations.h"
#include "text/amount_text.h"
#include "data/data_store.h"

namespace kpr {
namespace {
const char* const kBelowOne = "Folder Number must be greater than zero.";
}

FolderForm::FolderForm(DataStore& store, int& selection, QWidget* parent)
    : DefinitionForm("TFolderF", "Folder Definition", QSize(376, 194), "Folder Number:", "570",
                     store.ui(), parent),
      store_(store),
      selection_(selection) {}

void FolderForm::FormShow() {
  // A selection_ of 0 means a new folder.
  const bool existing = selection_ != 0;
  FolderRecord folder;
  if (existing) {
    // This positions FOLDER on the selected record, because LoadFolder reads the current record.
    store_.ExitOnFailure(store_.folders().Go(static_cast<uint32_t>(selection_)).status);
    folder = store_.LoadFolder();
  } else {
    folder = {store_.NextFolderNumber(), QString()};
  }
  // Save treats any typed number other than this one as a renumber or a merge.
  loaded_no_ = folder.FolNo;
  delete_button()->setVisible(existing);
  AllowChanges(!store_.read_only());
  number_edit()->setText(QString::number(folder.FolNo));
  description_edit()->setText(folder.FolName.trimmed());
  // A new folder always gets the number shown.
  number_edit()->setEnabled(existing);
  (existing ? number_edit() : description_edit())->setFocus();
}

bool FolderForm::NumberLeft(int number) {
  if (number < 1) {
    ui().Inform(kBelowOne);
    return false;
  }
  // The accepted number is written back at width 4.
  number_edit()->setText(PadNumber(number, 4));
  return true;
}

void FolderForm::Save() {
  const QString name = description_edit()->text().trimmed();
  const QString typed = number_edit()->text().trimmed();
  const int n = TextToInteger(typed);
  // For a new folder the typed number is not used, because AddFolder takes NextFolderNumber
  // itself.
  if (selection_ == 0) {
    const uint32_t recno = AddFolder(store_, name);
    if (recno == 0) {
      ui().Warn("Unable to Add Record at this time . . . ");
      return;
    }
    // Yes keeps the dialog open with selection_ still 0, so the next Save adds another folder.
    if (ui().AskYesNo("Add another folder?")) {
      number_edit()->setText(QString::number(store_.NextFolderNumber()));
      description_edit()->clear();
      description_edit()->setFocus();
      return;
    }
    selection_ = static_cast<int>(recno);
  } else if (n < 1) {
    ui().Inform(kBelowOne);
    RefocusNumber();
    return;
  } else if (n == loaded_no_) {
    StoreFolderAt(store_, static_cast<uint32_t>(selection_), n, name);
  } else {
    const QString old = QString::number(loaded_no_);
    // For example, with loaded 3 and typed 5: no live folder 5 renumbers; folder 5 at record 8
    // calls MergeFolder(store_, selection_, 3, 8, 5, name).
    const uint32_t target = FindFolder(store_, n);
    if (target == 0) {
      if (!ui().AskOkCancel("FOLDER NUMBER CHANGED!\r\n\r\nIf you continue, all income and "
                            "expenses in folder " + old + " will be assigned to folder number " +
                            typed + " AND Folder Number " + old + " will no longer exist.")) {
        return;
      }
      RenumberFolder(store_, static_cast<uint32_t>(selection_), loaded_no_, n, name);
    } else {
      if (!ui().AskOkCancel("FOLDER NUMBER " + typed + " ALREADY EXISTS.\r\n\r\nIf you continue, "
                            "all income and expenses in folder " + old +
                            " will be merged into folder number " + typed +
                            " which will be renamed to " + name)) {
        return;
      }
      MergeFolder(store_, static_cast<uint32_t>(selection_), loaded_no_, target, n, name);
    }
  }
  accept();
}

void FolderForm::Delete() {
  if (!ui().Message(UiServices::Kind::kWarning, UiServices::Buttons::kYesNo,
                    "WARNING: All income and expenses assigned to this folder will be deleted."
                    "\r\n\r\nARE YOU SURE YOU WANT TO DELETE THIS FOLDER?")) {
    return;
  }
  // loaded_no_ is used, not the typed text, so editing the number field cannot change which
  // records are deleted.
  DeleteFolderCascade(store_, loaded_no_, static_cast<uint32_t>(selection_));
  selection_ = 0;
  accept();
}

}  // namespace kpr
