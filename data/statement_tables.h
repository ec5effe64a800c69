// The bank statement import's own tables, beside the six: its rules
// (STMRULE), the bank transaction ids it imported (STMIDS) and the column
// layouts saved for a bank's CSV files (STMPROF). Plain dBASE tables any
// dBASE reader opens, without index files (they stay small, and each use
// reads them whole); made empty the first time something is stored in
// them, so books from before they existed need nothing. Their records are
// another program's as much as ours: a record whose values do not fit
// their fields is refused, naming the file and record.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/record_table.h"
#include "engine/status.h"
#include "text/money.h"

namespace kpr {

class DataStore;

inline constexpr const char kImportRuleTable[] = "STMRULE";
inline constexpr const char kImportedIdTable[] = "STMIDS";
inline constexpr const char kBankProfileTable[] = "STMPROF";

// A rule: a statement line whose payee or memo matches, of the rule's kind
// and with its amount (money in or out, without sign) in the range, goes
// to the rule's account and folder, under the rule's payee text.
struct ImportRuleRecord {
  uint32_t recno = 0;  // where it is stored; 0 for a new rule
  int RuleOrd = 0;     // rules apply in this order (then record order)
  QString RuleName;
  char MatchHow = 'C';  // 'C' contains, 'S' starts with, 'P' pattern (regular expression)
  QString Pattern;
  std::optional<Money> AmtMin, AmtMax;  // blank field: no bound
  char Kind = 'E';      // 'I' money in (income), 'E' money out (expense)
  int AccNo = 0;
  int FolNo = 0;        // 0: the folder the import was given
  QString PayText;      // "": the statement's own payee
};

// A bank transaction imported: its account at the bank and its id there.
// Ids longer than their field are kept as their start and a hash.
struct ImportedIdRecord {
  std::string AcctId;
  std::string FitId;
  QString FileName;  // the statement file's name, without its folder
  QDate ImpDate;     // the day it was imported
  char Kind = 'E';   // 'I': it made an income record, 'E' an expense
  // What the record it made holds (kind, date, amount, payee), hashed: a
  // record of the books with the same key may be that one, not one typed
  // by hand (the record's number would not survive a pack).
  std::string RecKey;
};

// A CSV column layout saved under a name for a bank's files.
struct BankProfileRecord {
  uint32_t recno = 0;
  QString ProfName;
  QString Delim;     // the separator; "T" for a tab
  int SkipLines = 0;
  bool HasHeader = true;
  QString DateOrd;   // "dmy", "mdy" or "ymd"
  QString DecMark;   // "." or ","
  QString Encoding;  // "utf-8", "latin-1" or "cp1252"
  QString Columns;   // "date=1,payee=2,amount=5"
};

// The key an imported id is known by: account and id as stored.
std::string ImportedIdKey(const std::string& acct_id, const std::string& fit_id);

class StatementTables {
 public:
  explicit StatementTables(DataStore& store) : store_(store) {}

  // Every rule, in the order they apply; none when the table is missing.
  [[nodiscard]] Status LoadRules(std::vector<ImportRuleRecord>* rules);
  // A new rule (recno 0: appended, ordered after every other) or a changed
  // one (rewritten in place); rule->recno is where it now is.
  [[nodiscard]] Status StoreRule(ImportRuleRecord* rule);
  [[nodiscard]] Status DeleteRule(uint32_t recno);
  // Exchanges the places of two rules in the order.
  [[nodiscard]] Status SwapRules(uint32_t a, uint32_t b);

  // The keys (ImportedIdKey) of every id imported; none when the table is
  // missing.
  [[nodiscard]] Status LoadImportedIds(std::vector<std::string>* keys,
                                       std::vector<std::string>* record_keys = nullptr);
  // Opens STMIDS for an import that appends to it (made empty first when
  // missing). The store's CloseAll closes it.
  [[nodiscard]] Status OpenImportedIds(RecordTable* out);
  // The records of ids, composed one after another (for
  // ChangeJournal::Append). REQUIRES: OpenImportedIds.
  [[nodiscard]] Status ImportedIdImages(const std::vector<ImportedIdRecord>& ids,
                                        std::string* images);
  // Forgets the ids that made records of one kind ('I' or 'E'), when
  // those records were erased: a statement imported again then adds them
  // again. Nothing to do when the table is missing.
  [[nodiscard]] Status ForgetImportedIds(char kind);

  [[nodiscard]] Status LoadProfiles(std::vector<BankProfileRecord>* profiles);
  // Stores the profile in place of the one of the same name (without case),
  // or as a new one.
  [[nodiscard]] Status StoreProfile(const BankProfileRecord& profile);

 private:
  // How a table is opened: for reading, or for writing with a missing one
  // left missing (nullptr in *out) or made empty first.
  enum class Access { kRead, kWrite, kCreate };
  // Opens the table; its fields are checked against the layout. A missing
  // one gives nullptr in *out, unless kCreate made it.
  Status Open(const char* name, Access access, Table** out);
  Status Close(Table* t, Status s);

  DataStore& store_;
};

}  // namespace kpr
