// The Find window (TFindF): criteria above, the records they find below,
// searched again as the user types (after a short pause, on a worker
// thread, so typing never waits), with the count and the totals. Enter or a
// double click opens a record's own edit form; after it closes the search
// runs again and the record stays selected. The results can be exported as
// text or tab-separated.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/find_criteria.h"
#include "data/found_records.h"
#include "data/records.h"
#include "find/find_charts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

namespace kpr {

class DataStore;
class DateField;
class FoundRecordsModel;
class UiServices;

inline constexpr char kFindHelpTopic[] = "505";

class FindWindow : public QDialog {
  Q_OBJECT
 public:
  // Opens a record's edit form (its tables opened and closed around it)
  // and returns when the form has closed.
  using OpenRecord = std::function<void(EntryKind kind, uint32_t recno)>;
  // How long typing must pause before the fields are searched: long enough
  // between the keys of a word, short beside the wait for the rows.
  static constexpr int kTypingPauseMs = 150;
  // How long a search runs before the line below the rows says so.
  static constexpr int kSearchingNoticeMs = 300;

  // store: whose books are searched (its directory and file system; the
  // search opens them itself, read-only).
  FindWindow(const DataStore& store, UiServices& ui, FindCharts charts, OpenRecord open_record,
             QWidget* parent = nullptr);
  ~FindWindow() override;

  // The criteria as the fields now say them; *hint says what was left out
  // because it does not read (a date half typed), "" when nothing was.
  FindCriteria Criteria(QString* hint) const;
  // Runs the search now (tests; typing runs it after a pause). Returns at
  // once; Searched() is emitted when the rows are shown.
  void SearchNow();
  // Runs the search a change is waiting to start, and waits until its
  // rows are shown (tests).
  void WaitForSearch();

  FoundRecordsModel* model() const { return model_; }
  QTableView* results_view() const { return view_; }
  QLabel* summary_label() const { return summary_; }
  QLineEdit* text_edit() const { return text_; }
  QLineEdit* min_amount_edit() const { return min_amount_; }
  QLineEdit* max_amount_edit() const { return max_amount_; }
  DateField* from_edit() const { return from_; }
  DateField* through_edit() const { return through_; }
  QComboBox* kind_box() const { return kind_; }
  QComboBox* account_box() const { return account_; }
  QComboBox* folder_box() const { return folder_; }
  QLineEdit* check_edit() const { return check_; }
  QCheckBox* archived_box() const { return archived_; }
  QComboBox* sort_box() const { return sort_; }
  QPushButton* open_button() const { return open_; }
  QPushButton* export_button() const { return export_; }

  // Opens the current row's record (Enter, double click, Open).
  void OpenCurrent();
  // Asks for a file and writes the rows there (.tsv: tab-separated).
  void ExportResults();

 signals:
  void HelpRequested(const QString& topic);
  // A search's rows are shown.
  void Searched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void CriteriaChanged();
  void FillAccounts();
  void Show(std::shared_ptr<FoundRecords> found, const Status& status, const QString& hint);
  void StopSearches();

  std::string directory_;
  FileSystem* fs_;
  UiServices& ui_;
  FindCharts charts_;
  OpenRecord open_record_;

  QLineEdit* text_;
  QLineEdit* min_amount_;
  QLineEdit* max_amount_;
  DateField* from_;
  DateField* through_;
  QComboBox* kind_;
  QComboBox* account_;
  QComboBox* folder_;
  QLineEdit* check_;
  QCheckBox* archived_;
  QComboBox* sort_;
  QTableView* view_;
  FoundRecordsModel* model_;
  QLabel* summary_;
  QPushButton* open_;
  QPushButton* export_;
  QTimer* pause_;

  // Each search knows its number; a search whose number is no longer the
  // latest stops at its next step and its rows are never shown.
  std::shared_ptr<std::atomic<int>> latest_ = std::make_shared<std::atomic<int>>(0);
  std::vector<QThread*> running_;
  // The record to select again when the rows of the next search arrive.
  std::optional<std::pair<EntryKind, uint32_t>> keep_;
  // The number of the last search whose rows were shown.
  int shown_ = 0;
};

}  // namespace kpr
