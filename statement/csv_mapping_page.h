// The mapping step of the statement import, for a CSV file: how to read it
// (a saved profile, or the separator, encoding, lines to skip, header row,
// date order and decimal mark) and which column is what, with the file's
// first rows shown as they read, and the first thing wrong with them said
// in a line below. A layout can be saved as a profile for the bank's next
// file.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "data/statement_tables.h"
#include "statement/csv_statement.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace kpr {

class CsvRowsModel;
class DataStore;

class CsvMappingPage : public QWidget {
  Q_OBJECT
 public:
  // Data rows shown below the settings.
  static constexpr int kShownRows = 50;

  CsvMappingPage(DataStore& store, QWidget* parent = nullptr);

  // Starts on the file: the saved profiles are read, the first whose
  // layout reads the file's first rows without a problem is proposed, else
  // the layout guessed from the file.
  void Load(std::string bytes, const std::string& path);

  // The layout as the controls set it.
  CsvLayout csv_layout() const;
  // Why the layout cannot be used as it stands ("" when it can): no date
  // or amount column, an amount column beside debit and credit.
  QString MappingProblem() const;

  QComboBox* profile_box() const { return profile_; }
  QComboBox* delimiter_box() const { return delimiter_; }
  QComboBox* encoding_box() const { return encoding_; }
  QSpinBox* skip_box() const { return skip_; }
  QCheckBox* header_box() const { return header_; }
  QComboBox* date_order_box() const { return date_order_; }
  QComboBox* decimal_box() const { return decimal_; }
  // One per entry of kCsvRoles, in that order.
  QComboBox* role_box(int role) const { return roles_[static_cast<size_t>(role)]; }
  QPushButton* save_button() const { return save_; }
  QTableView* sample_view() const { return sample_; }
  CsvRowsModel* sample_model() const { return model_; }
  // The line under the rows: how many there are, or what is wrong.
  QLabel* message_label() const { return message_; }
  const std::vector<BankProfileRecord>& profiles() const { return profiles_; }

  // Asks a name and stores the layout under it (replacing, when the user
  // agrees, the profile of that name).
  void SaveProfileClicked();

 private:
  void ProfileChosen(int index);
  void ShowLayout(const CsvLayout& layout);
  // The file read again after a change of how to read it.
  void Reread();
  // The role boxes' items named after the columns, their choices kept.
  void RefreshRoleItems();
  // The mapping changed: headings and the check of the rows shown.
  void MappingChanged();
  void ShowMessage(const QString& text, bool problem);
  bool LoadProfiles();

  DataStore& store_;
  std::string bytes_;
  std::string path_, name_;  // the file, and its name for messages
  CsvLayout guessed_;
  std::vector<BankProfileRecord> profiles_;
  std::string_view head_;    // the bytes of the rows shown
  long rows_read_ = 0;
  bool read_ok_ = false;
  bool showing_ = false;     // controls being set from a layout

  QComboBox* profile_;
  QPushButton* save_;
  QComboBox* delimiter_;
  QComboBox* encoding_;
  QSpinBox* skip_;
  QCheckBox* header_;
  QComboBox* date_order_;
  QComboBox* decimal_;
  std::vector<QComboBox*> roles_;
  QTableView* sample_;
  CsvRowsModel* model_;
  QLabel* message_;
};

}  // namespace kpr
