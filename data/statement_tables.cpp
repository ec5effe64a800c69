/*
 * Reads and writes the tables that statement imports use: the import rules, the ids of imported
 * lines and the bank profiles. Each call opens its table through Open, which checks the file
 * against its layout, and ends with Close, which closes it and keeps the first failure. Loads scan
 * the raw records and skip those marked deleted. Stores check their values first, write every
 * field onto the current record, put back its earlier image if any write failed, and only then
 * flush. A missing table reads as empty; only StoreRule, StoreProfile and OpenImportedIds create
 * one.
 */
#include "data/statement_tables.h"

#include <algorithm>
#include <cstdio>

#include "engine/codepage.h"

#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/scanned_record.h"
#include "data/store_access.h"
#include "data/table_names.h"
#include "engine/table.h"
#include "text/date_text.h"

namespace kpr {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

// True for an empty field too; LoadRules reads a blank amount bound as no bound.
bool Blank(std::string_view raw) { return raw.find_first_not_of(' ') == std::string_view::npos; }

// Drops trailing blanks only, the padding of a stored field.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Text too long for its field kept as its start and a hash of the whole,
// so two long ids that share a start stay apart.
std::string Fitted(const std::string& text, size_t width) {
  // Example for width 32: a 40-byte id keeps its first 15 bytes, then '#' and 16 hex digits of the
  // hash of all 40 bytes, 32 bytes in all; text that fits is kept as it is.
  if (text.size() <= width) return text;
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  char hex[20];
  std::snprintf(hex, sizeof hex, "#%016llx", static_cast<unsigned long long>(h));
  return text.substr(0, width - 17) + hex;
}

// A negative index means the table has no such field; Open has already checked every field of the
// layout.
int Field(const Table* t, const char* name) { return t->FieldIndex(name); }

std::string RecordName(const Table* t, uint32_t recno) {
  return t->file_name() + " record " + std::to_string(recno);
}

// A stored record that breaks the rules is Corruption, named by its file and record number.
Status Refused(const Table* t, uint32_t recno, const std::string& why) {
  return Status::Corruption(RecordName(t, recno) + ": " + why);
}

// What a rule must be before it is stored: every value fits its field
// whole (a pattern cut short would match other lines), so a store never
// fails part-way through a new record.
Status CheckRule(const ImportRuleRecord& r) {
  // Stored as Windows-1252: a character it lacks would become '?', which
  // in a pattern matches something else; one byte a character otherwise.
  auto too_long = [](const QString& text, int width, const char* what) {
    // Utf8ToCp1252 turns each character it cannot store into '?', so more '?' after the conversion
    // than in the text means a character was lost.
    const std::string stored = Utf8ToCp1252(text.toStdString());
    if (std::count(stored.begin(), stored.end(), '?') != text.count(QLatin1Char('?'))) {
      return Status::InvalidArgument(std::string(what) + " \"" + text.toStdString() +
                                     "\" holds a character the rules table cannot store");
    }
    // The width is counted in stored bytes, after the conversion.
    return stored.size() > static_cast<size_t>(width)
               ? Status::InvalidArgument(std::string(what) + " \"" + text.toStdString() +
                                         "\" is longer than " + std::to_string(width) + " characters")
               : Status::OK();
  };
  KPR_RETURN_IF_ERROR(too_long(r.RuleName, 30, "The rule's name"));
  KPR_RETURN_IF_ERROR(too_long(r.Pattern, 60, "The pattern"));
  KPR_RETURN_IF_ERROR(too_long(r.PayText, 30, "The payee text"));
  // A pattern of blanks alone counts as none.
  if (r.Pattern.trimmed().isEmpty()) return Status::InvalidArgument("The rule has no pattern");
  if (r.MatchHow != 'C' && r.MatchHow != 'S' && r.MatchHow != 'P') {
    return Status::InvalidArgument("A rule matches by C, S or P, not " + std::string(1, r.MatchHow));
  }
  if (r.Kind != 'I' && r.Kind != 'E') return Status::InvalidArgument("A rule is of kind I or E");
  if (r.AccNo < 1 || r.AccNo > 9999) {
    return Status::InvalidArgument("The account number " + std::to_string(r.AccNo) + " is not 1 to 9999");
  }
  if (r.FolNo < 0 || r.FolNo > 9999) {
    return Status::InvalidArgument("The folder number " + std::to_string(r.FolNo) + " is not 0 to 9999");
  }
  // Each bound is optional; a present one must lie from 0 to 9999999999.99, that is below
  // 1000000000000 cents.
  for (const auto& amount : {r.AmtMin, r.AmtMax}) {
    if (amount && (amount->IsNegative() || amount->cents() >= 1000000000000LL)) {
      return Status::InvalidArgument("A rule's amount bound is from 0 to 9999999999.99");
    }
  }
  // Equal bounds are allowed; only a lower bound above the upper one is refused.
  if (r.AmtMin && r.AmtMax && *r.AmtMin > *r.AmtMax) {
    return Status::InvalidArgument("The rule's smallest amount is above its largest");
  }
  return Status::OK();
}

Status NoRules() { return Status::NotFound(std::string(kImportRuleTable) + ".dbf: there are no rules"); }

// Makes the live rule at recno current, or says it is gone.
Status GoToRule(Table* t, uint32_t recno) {
  // A Go failure is returned as it is; a record past the end or marked deleted is NotFound, so a
  // rule removed meanwhile is not written over.
  const Positioned p = t->Go(recno);
  if (!p.ok()) return p.status();
  if (p.result() != Table::kOnRecord || t->Deleted()) {
    return Status::NotFound(RecordName(t, recno) + ": the rule is no longer there");
  }
  return Status::OK();
}

Status SetAmount(Table* t, int field, const std::optional<Money>& amount) {
  // No bound is stored as a blank field, which LoadRules reads back as no bound.
  if (!amount) return t->SetText(field, "");
  return WriteAmount(t, field, *amount);
}

}  // namespace

std::string ImportedIdKey(const std::string& acct_id, const std::string& fit_id) {
  // Built from the fitted values, in the same account-newline-line form that LoadImportedIds
  // builds from the stored fields, so a new line's key can be compared with the stored ones.
  return Fitted(acct_id, 32) + '\n' + Fitted(fit_id, 64);
}

Status StatementTables::Open(const char* name, Access access, Table** out) {
  *out = nullptr;
  Engine& engine = StoreAccess::engine(store_);
  FileSystem* fs = engine.fs();
  const TableLayout* layout = FindLayout(name);
  const std::string path = ResolvePath(fs, store_.directory(), TableFileName(name));
  // A missing file is not an error: without kCreate, *out stays null and OK is returned, so every
  // caller tests for a null table.
  if (!fs->Exists(path)) {
    if (access != Access::kCreate) return Status::OK();
    // Creating a table needs books open for writing.
    if (store_.read_only()) {
      return Status::InvalidArgument(path + ": the books are open for reading only");
    }
    KPR_RETURN_IF_ERROR(CreateTable(fs, JoinPath(store_.directory(), TableFileName(name)), *layout));
  }
  OpenOptions options;
  // Read-only books force read-only access even for kWrite and kCreate.
  options.read_only = access == Access::kRead || store_.read_only();
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(engine.Open(name, &t, options));
  Status s;
  // Damage the engine found on opening is reported before any field is looked at.
  if (!t->dbf()->damage().empty()) s = Status::Corruption(t->dbf()->damage());
  // Each field of the layout must exist by name with the same type; extra fields are allowed, and
  // the first mismatch ends the check.
  for (const DbfField& want : layout->fields) {
    if (!s.ok()) break;
    const int f = t->FieldIndex(want.name);
    if (f < 0) {
      s = Status::Corruption(t->file_name() + ": no field " + want.name);
    } else if (t->fields()[static_cast<size_t>(f)].type != want.type) {
      s = Status::Corruption(t->file_name() + ": the field " + want.name + " is of type " +
                             std::string(1, t->fields()[static_cast<size_t>(f)].type) +
                             ", not " + std::string(1, want.type));
    }
  }
  // *out stays null on every failure; it is set only once the file has passed.
  if (!s.ok()) {
    (void)engine.Close(t);  // opened for checking: nothing to write
    return s;
  }
  *out = t;
  return Status::OK();
}

Status StatementTables::Close(Table* t, Status s) {
  // The table is closed even after a failure, and the earlier failure wins over one from closing.
  Status closed = StoreAccess::engine(store_).Close(t);
  return s.ok() ? closed : s;
}

Status StatementTables::LoadRules(std::vector<ImportRuleRecord>* rules) {
  rules->clear();
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportRuleTable, Access::kRead, &t));
  if (t == nullptr) return Status::OK();
  // Field numbers are looked up once, before the scan.
  const int ord = Field(t, "RuleOrd"), name = Field(t, "RuleName"), how = Field(t, "MatchHow"),
            pattern = Field(t, "Pattern"), min = Field(t, "AmtMin"), max = Field(t, "AmtMax"),
            kind = Field(t, "Kind"), acc = Field(t, "AccNo"), fol = Field(t, "FolNo"),
            pay = Field(t, "PayText");
  Status bad;
  Status s = t->ScanRecords([&](uint32_t recno, const char* bytes) {
    if (bytes[0] == '*') return true;
    const ScannedRecord r(&t->fields(), recno, bytes);
    ImportRuleRecord rule;
    rule.recno = recno;
    rule.RuleOrd = static_cast<int>(r.Long(ord));
    rule.RuleName = r.Text(name).trimmed();
    // Single-letter fields are taken as their first stored byte.
    rule.MatchHow = r.Raw(how)[0];
    rule.Pattern = FromUtf8(Trimmed(r.Utf8(pattern)));
    if (!Blank(r.Raw(min))) rule.AmtMin = r.Amount(min);
    if (!Blank(r.Raw(max))) rule.AmtMax = r.Amount(max);
    rule.Kind = r.Raw(kind)[0];
    rule.AccNo = static_cast<int>(r.Long(acc));
    rule.FolNo = static_cast<int>(r.Long(fol));
    rule.PayText = r.Text(pay).trimmed();
    if (rule.MatchHow != 'C' && rule.MatchHow != 'S' && rule.MatchHow != 'P') {
      bad = Refused(t, recno, "MatchHow is neither C, S nor P");
    } else if (rule.Kind != 'I' && rule.Kind != 'E') {
      bad = Refused(t, recno, "Kind is neither I nor E");
    } else if (rule.Pattern.isEmpty()) {
      bad = Refused(t, recno, "the rule has no pattern");
    } else if (rule.AccNo <= 0) {
      bad = Refused(t, recno, "the rule names no account");
    } else if (rule.FolNo < 0) {
      bad = Refused(t, recno, "the folder number is negative");
    }
    // The first bad rule stops the scan; the list is then cleared and the failure returned, so no
    // partial set of rules is used.
    if (!bad.ok()) return false;
    rules->push_back(std::move(rule));
    return true;
  });
  if (s.ok()) s = bad;
  // stable_sort keeps rules that share a RuleOrd in record order.
  std::stable_sort(rules->begin(), rules->end(), [](const auto& a, const auto& b) {
    return a.RuleOrd < b.RuleOrd;
  });
  if (!s.ok()) rules->clear();
  return Close(t, s);
}

Status StatementTables::StoreRule(ImportRuleRecord* rule) {
  // Checked before the table is opened, so a refused rule never creates or touches the file.
  KPR_RETURN_IF_ERROR(CheckRule(*rule));
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportRuleTable, Access::kCreate, &t));
  Status s;
  // recno 0 means a new rule: it goes after the highest RuleOrd among the live rules (1 when there
  // are none), on a blank record appended at the end.
  if (rule->recno == 0) {
    int last = 0;
    s = t->ScanRecords([&](uint32_t recno, const char* bytes) {
      if (bytes[0] == '*') return true;
      last = std::max(last, static_cast<int>(ScannedRecord(&t->fields(), recno, bytes)
                                                 .Long(Field(t, "RuleOrd"))));
      return true;
    });
    rule->RuleOrd = last + 1;
    if (s.ok()) s = t->AppendBlank();
  } else {
    s = GoToRule(t, rule->recno);
  }
  // The record's image before any field is set, put back if one of the sets fails.
  const std::string before = t->image();
  // Only the first failure is kept; each later set still runs, because its argument is evaluated
  // first, and the restore undoes them all.
  auto set = [&](const Status& step) {
    if (s.ok()) s = step;
  };
  set(t->SetLong(Field(t, "RuleOrd"), rule->RuleOrd));
  set(t->SetText(Field(t, "RuleName"), rule->RuleName.toStdString()));
  set(t->SetText(Field(t, "MatchHow"), std::string(1, rule->MatchHow)));
  set(t->SetText(Field(t, "Pattern"), rule->Pattern.toStdString()));
  set(SetAmount(t, Field(t, "AmtMin"), rule->AmtMin));
  set(SetAmount(t, Field(t, "AmtMax"), rule->AmtMax));
  set(t->SetText(Field(t, "Kind"), std::string(1, rule->Kind)));
  set(t->SetLong(Field(t, "AccNo"), rule->AccNo));
  set(t->SetLong(Field(t, "FolNo"), rule->FolNo));
  set(t->SetText(Field(t, "PayText"), rule->PayText.toStdString()));
  if (!s.ok()) t->RestoreImage(before);
  if (s.ok()) s = t->Flush();
  // Only a stored rule learns its record number, so storing it again updates that record.
  if (s.ok()) rule->recno = t->RecNo();
  return Close(t, s);
}

Status StatementTables::DeleteRule(uint32_t recno) {
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportRuleTable, Access::kWrite, &t));
  // With no rules table there is no rule to delete, which is NotFound.
  if (t == nullptr) return NoRules();
  Status s = GoToRule(t, recno);
  // The mark is flushed before the table is closed.
  if (s.ok()) s = t->Delete();
  if (s.ok()) s = t->Flush();
  return Close(t, s);
}

Status StatementTables::SwapRules(uint32_t a, uint32_t b) {
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportRuleTable, Access::kWrite, &t));
  if (t == nullptr) return NoRules();
  const int ord = Field(t, "RuleOrd");
  int64_t ord_a = 0, ord_b = 0;
  Status s;
  // Both rules are checked and their places read before anything is written, so a missing rule
  // changes nothing.
  for (auto [recno, out] : {std::pair{a, &ord_a}, std::pair{b, &ord_b}}) {
    if (s.ok()) s = GoToRule(t, recno);
    if (s.ok()) *out = t->Long(ord);
  }
  // Two rules that share a place (written by another program) are set
  // apart by their record order, which the swap then reverses.
  if (s.ok() && ord_a == ord_b) ord_b = ord_a + (a < b ? 1 : -1);
  // Example: a = 3 and b = 7, both at place 5; b's place becomes 6, then a is written 6 and b 5,
  // so b now comes first.
  if (s.ok() && (s = t->Go(a).status()).ok()) s = t->SetLong(ord, ord_b);
  // Each record is flushed before the table moves to the other one.
  if (s.ok()) s = t->Flush();
  if (s.ok() && (s = t->Go(b).status()).ok()) s = t->SetLong(ord, ord_a);
  if (s.ok()) s = t->Flush();
  return Close(t, s);
}

Status StatementTables::LoadImportedIds(std::vector<std::string>* keys,
                                        std::vector<std::string>* record_keys) {
  keys->clear();
  // record_keys is optional; when given, it runs parallel to keys, one entry per live record.
  if (record_keys != nullptr) record_keys->clear();
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportedIdTable, Access::kRead, &t));
  if (t == nullptr) return Status::OK();
  const int acct = Field(t, "AcctId"), fit = Field(t, "FitId"), rec = Field(t, "RecKey");
  Status s = t->ScanRecords([&](uint32_t recno, const char* bytes) {
    if (bytes[0] == '*') return true;
    const ScannedRecord r(&t->fields(), recno, bytes);
    // Account id, a newline, then the line id, each without its trailing blanks.
    keys->push_back(Trimmed(std::string(r.Raw(acct))) + '\n' + Trimmed(std::string(r.Raw(fit))));
    if (record_keys != nullptr) record_keys->push_back(Trimmed(std::string(r.Raw(rec))));
    return true;
  });
  return Close(t, s);
}

Status StatementTables::OpenImportedIds(RecordTable* out) {
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportedIdTable, Access::kCreate, &t));
  *out = RecordTable(&store_, t, {});
  return Status::OK();
}

Status StatementTables::ImportedIdImages(const std::vector<ImportedIdRecord>& ids,
                                         std::string* images) {
  images->clear();
  // Works on the table the store already holds open (OpenImportedIds) and opens nothing itself.
  Table* t = StoreAccess::OpenedTable(store_, kImportedIdTable);
  if (t == nullptr) return Status::InvalidArgument(std::string(kImportedIdTable) + ".dbf is not open");
  const int acct = Field(t, "AcctId"), fit = Field(t, "FitId"), file = Field(t, "FileName"),
            date = Field(t, "ImpDate"), kind = Field(t, "Kind"), rec = Field(t, "RecKey");
  std::string image(t->dbf()->record_length(), ' ');
  // Every id's fields are set in turn and the resulting record image is appended, so on success
  // images holds one record per id, in the order of ids; a failed set stops at that id and is
  // returned.
  return t->Compose(&image, [&] {
    Status s;
    for (const ImportedIdRecord& id : ids) {
      // Ids are the bank's bytes: kept as they came, never re-encoded, so
      // the same id always gives the same key.
      s = t->SetText(acct, Fitted(id.AcctId, 32));
      if (s.ok()) s = t->SetText(fit, Fitted(id.FitId, 64));
      if (s.ok()) s = t->SetText(file, id.FileName.toStdString());
      if (s.ok()) s = t->SetText(date, FullDateToYmd(id.ImpDate));
      if (s.ok()) s = t->SetText(kind, std::string(1, id.Kind));
      if (s.ok()) s = t->SetText(rec, id.RecKey);
      if (!s.ok()) break;
      images->append(t->image());
    }
    return s;
  });
}

Status StatementTables::ForgetImportedIds(char kind) {
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kImportedIdTable, Access::kWrite, &t));
  if (t == nullptr) return Status::OK();
  const int kind_field = Field(t, "Kind");
  // Record numbers are gathered first and deleted afterwards, so the scan reads the file untouched
  // by the deletions.
  std::vector<uint32_t> forget;
  Status s = t->ScanRecords([&](uint32_t recno, const char* bytes) {
    // Only live records whose Kind field starts with the given byte are forgotten.
    if (bytes[0] != '*' && ScannedRecord(&t->fields(), recno, bytes).Raw(kind_field)[0] == kind) {
      forget.push_back(recno);
    }
    return true;
  });
  for (uint32_t recno : forget) {
    if (!s.ok()) break;
    s = t->Go(recno).status();
    if (s.ok()) s = t->Delete();
  }
  // One flush writes all the marks after the last one; a failure stops the deletions where it
  // happened.
  if (s.ok()) s = t->Flush();
  return Close(t, s);
}

Status StatementTables::LoadProfiles(std::vector<BankProfileRecord>* profiles) {
  profiles->clear();
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kBankProfileTable, Access::kRead, &t));
  if (t == nullptr) return Status::OK();
  const int name = Field(t, "ProfName"), delim = Field(t, "Delim"), skip = Field(t, "SkipLines"),
            header = Field(t, "HasHeader"), order = Field(t, "DateOrd"), mark = Field(t, "DecMark"),
            enc = Field(t, "Encoding"), cols = Field(t, "Columns");
  Status s = t->ScanRecords([&](uint32_t recno, const char* bytes) {
    if (bytes[0] == '*') return true;
    const ScannedRecord r(&t->fields(), recno, bytes);
    BankProfileRecord p;
    p.recno = recno;
    p.ProfName = r.Text(name).trimmed();
    p.Delim = r.Text(delim).trimmed();
    p.SkipLines = static_cast<int>(r.Long(skip));
    const char h = r.Raw(header)[0];
    // The same letters a logical field accepts elsewhere: T, t, Y or y.
    p.HasHeader = h == 'T' || h == 't' || h == 'Y' || h == 'y';
    p.DateOrd = r.Text(order).trimmed();
    p.DecMark = r.Text(mark).trimmed();
    p.Encoding = r.Text(enc).trimmed();
    p.Columns = r.Text(cols).trimmed();
    // A profile with a blank name is skipped, not refused.
    if (!p.ProfName.isEmpty()) profiles->push_back(std::move(p));
    return true;
  });
  return Close(t, s);
}

Status StatementTables::StoreProfile(const BankProfileRecord& profile) {
  // Lengths are counted in QString characters, not stored bytes.
  if (profile.ProfName.trimmed().isEmpty() || profile.ProfName.size() > 30) {
    return Status::InvalidArgument("A profile's name is 1 to 30 characters");
  }
  if (profile.Columns.size() > 100) {
    return Status::InvalidArgument("The profile's columns \"" + profile.Columns.toStdString() +
                                   "\" are longer than 100 characters");
  }
  if (profile.SkipLines < 0 || profile.SkipLines > 999) {
    return Status::InvalidArgument("The lines to skip are 0 to 999");
  }
  std::vector<BankProfileRecord> profiles;
  // Loading first finds the record of a profile with the same name, compared ignoring case; the
  // last such record wins, and none means a new one is appended.
  KPR_RETURN_IF_ERROR(LoadProfiles(&profiles));
  uint32_t recno = 0;
  for (const auto& p : profiles) {
    if (p.ProfName.compare(profile.ProfName, Qt::CaseInsensitive) == 0) recno = p.recno;
  }
  Table* t = nullptr;
  KPR_RETURN_IF_ERROR(Open(kBankProfileTable, Access::kCreate, &t));
  // A profile of the same name is overwritten on its own record; any other goes on a blank record
  // appended at the end.
  Status s = recno == 0 ? t->AppendBlank() : t->Go(recno).status();
  const std::string before = t->image();
  auto set = [&](const Status& step) {
    if (s.ok()) s = step;
  };
  set(t->SetText(Field(t, "ProfName"), profile.ProfName.toStdString()));
  set(t->SetText(Field(t, "Delim"), profile.Delim.toStdString()));
  set(t->SetLong(Field(t, "SkipLines"), profile.SkipLines));
  set(t->SetLogical(Field(t, "HasHeader"), profile.HasHeader));
  set(t->SetText(Field(t, "DateOrd"), profile.DateOrd.toStdString()));
  set(t->SetText(Field(t, "DecMark"), profile.DecMark.toStdString()));
  set(t->SetText(Field(t, "Encoding"), profile.Encoding.toStdString()));
  set(t->SetText(Field(t, "Columns"), profile.Columns.toStdString()));
  // The record is put back to its earlier image when any set failed; only a fully written record
  // is flushed.
  if (!s.ok()) t->RestoreImage(before);
  if (s.ok()) s = t->Flush();
  return Close(t, s);
}

}  // namespace kpr
