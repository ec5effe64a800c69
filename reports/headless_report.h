// Reports built without a window, for scripts and tests: the same document
// and export bytes as the viewer gives on this machine when given its
// lines per page (LinesPerPage of reports/report_printer.h on the printer
// and report font; kUnmeasuredPageLines where no printer is installed). The
// builders need neither a printer nor a font: pages are counted in lines.
//
// `stream`, when given, takes each finished line as it is made and the
// document returned keeps none of them (see ReportDocument): output that
// only writes the lines out never holds the whole report.
#pragma once

#include <QFont>
#include <QString>
#include <QDate>
#include <memory>
#include <optional>
#include <vector>

#include "reports/report_document.h"
#include "data/data_store.h"

namespace kpr {

struct ProfitPeriods;

// The report font as the program sets it up: `base` with the stored font name
// (when not blank) and size (when above 0) of the settings record.
QFont ReportFontFrom(const QFont& base, const SettingsRecord& settings);

// The chart of accounts of a data directory, read through `store` (its
// tables are opened and closed here; the settings are read and put in force). The
// document may be empty.
std::unique_ptr<ReportDocument> BuildChartOfAccountsDocument(DataStore& store, bool income_chart,
                                                             int lines_per_page,
                                                             const ReportLineSink& stream = nullptr);

// A summary report of a data directory for the given folders (in folder
// number order) and range; its tables are opened and closed here and the
// settings are read and put in force. The document may be empty.
std::unique_ptr<ReportDocument> BuildSummaryDocument(DataStore& store, bool income,
                                                     const std::vector<int>& folders,
                                                     const QDate& from, const QDate& through,
                                                     int lines_per_page,
                                                     const ReportLineSink& stream = nullptr);

// A detail report of a data directory, as BuildSummaryDocument; `account`:
// the account variant's account number (its description is read here).
// NotFound when there is no such account.
Status BuildDetailDocument(DataStore& store, bool income, const std::vector<int>& folders,
                           const QDate& from, const QDate& through, std::optional<int> account,
                           int lines_per_page, std::unique_ptr<ReportDocument>* doc,
                           const ReportLineSink& stream = nullptr);

// The general ledger of a data directory, as BuildSummaryDocument.
std::unique_ptr<ReportDocument> BuildGeneralLedgerDocument(DataStore& store,
                                                           const std::vector<int>& folders,
                                                           const QDate& from, const QDate& through,
                                                           int lines_per_page,
                                                           const ReportLineSink& stream = nullptr);

// The weekly or monthly profit report of a data directory, as
// BuildSummaryDocument (the monthly one from the first of from's month);
// `periods`, when given, receives the sums of its lines (for its chart).
std::unique_ptr<ReportDocument> BuildProfitDocument(DataStore& store, bool weekly,
                                                    const std::vector<int>& folders,
                                                    const QDate& from, const QDate& through,
                                                    int lines_per_page,
                                                    ProfitPeriods* periods = nullptr,
                                                    const ReportLineSink& stream = nullptr);

// The live folder numbers of a data directory, in folder-number order.
std::vector<int> FolderNumbers(DataStore& store);

}  // namespace kpr
