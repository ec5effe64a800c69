/*
 * Converts four old dBase tables into the installed layouts. Each `Conversion` maps old field
 * names to indexes of a new layout, with a `Kind` that says how the text is checked and
 * reformatted, plus fixed texts for new fields that have no source. `OldTable` opens one old
 * table, finds and type-checks its mapped fields, then scans the live records and builds a new
 * record image for each. `CheckOldData` runs that conversion without writing anything, only
 * counting. `WriteUpgradedTables` writes a one-record income account table, then opens all four
 * old tables before writing the four new ones, so a missing or mistyped field stops it before any
 * of those four files is started.
 */
#include "data/old_data.h"

#include <QDate>
#include <memory>

#include "data/installed_tables.h"
#include "data/scanned_record.h"
#include "data/table_names.h"
#include "engine/dbf_header.h"
#include "engine/dbf_table.h"
#include "engine/dbf_value.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

// Decides which old field types `KindFits` accepts and how `Fill` checks and re-forms the value.
enum class Kind { kText, kInteger, kAmount, kDate, kLogical };

// One old field and the new field it fills (by the new layout's index).
struct Mapping {
  const char* from;
  // Index into the new layout's fields; `Fill` uses it unchecked, so it must be in range.
  int to;
  Kind kind;
};

// How one old table becomes one new table.
struct Conversion {
  const char* layout;                     // the new table
  // `OldTable::Open` keeps the found fields in this order, and `Fill` pairs `from_[i]` with
  // `fields[i]`.
  std::vector<Mapping> fields;
  std::vector<std::pair<int, const char*>> set;  // new fields given a fixed text
};

// Field indexes follow InstalledLayouts().
const Conversion kIncomes = {kIncomeTable,
                             {{"IncDate", 2, Kind::kDate},
                              {"IncDesc", 3, Kind::kText},
                              {"IncAmt", 4, Kind::kAmount},
                              {"FolNo", 5, Kind::kInteger},
                              {"IncImp", 1, Kind::kLogical}},
                             {{0, "   1"}, {6, "F"}}};
const Conversion kExpenses = {kExpenseTable,
                              {{"ExpDate", 0, Kind::kDate},
                               {"CheckNo", 1, Kind::kInteger},
                               {"AccNo", 2, Kind::kInteger},
                               {"FolNo", 3, Kind::kInteger},
                               {"PayTo", 4, Kind::kText},
                               {"Amount", 5, Kind::kAmount},
                               {"EMemo", 6, Kind::kText}},
                              {{7, "F"}}};
const Conversion kAccounts = {
    kExpenseAccountTable, {{"AccNo", 0, Kind::kInteger}, {"AcDesc", 1, Kind::kText}, {"AcDed", 2, Kind::kLogical}}, {}};
const Conversion kFolders = {kFolderTable, {{"FolNo", 0, Kind::kInteger}, {"FolName", 1, Kind::kText}}, {}};

// Strips spaces from both ends; an empty or all-space text gives "". For example, "  12 " becomes
// "12".
std::string Trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return "";
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Integers and amounts accept N or F fields. A date may be a D field or an 8-wide character field.
bool KindFits(Kind kind, const DbfField& f) {
  switch (kind) {
    case Kind::kText: return f.type == 'C';
    case Kind::kInteger:
    case Kind::kAmount: return f.type == 'N' || f.type == 'F';
    case Kind::kDate: return f.type == 'D' || (f.type == 'C' && f.width == 8);
    case Kind::kLogical: return f.type == 'L';
  }
  // Reached only for a value outside the enum.
  return false;
}

// An old table opened for reading, with its mapped fields found.
class OldTable {
 public:
  // Any field failing its lookup or type check ends `Open` with `Corruption` naming the field.
  // With several case-insensitive matches, the last one wins, because the inner loop does not stop
  // early.
  Status Open(FileSystem* fs, const std::string& path, const Conversion& c) {
    conversion_ = &c;
    path_ = path;
    layout_ = FindLayout(c.layout);
    KPR_RETURN_IF_ERROR(DbfTable::Open(fs, path, /*writable=*/false, &table_));
    if (!table_->damage().empty()) return Status::Corruption(table_->damage());
    for (const Mapping& m : c.fields) {
      const DbfField* found = nullptr;
      for (const DbfField& f : table_->fields()) {
        if (EqualNoCase(f.name, m.from)) found = &f;
      }
      if (found == nullptr) return Status::Corruption(path + ": no field " + m.from);
      if (!KindFits(m.kind, *found)) {
        return Status::Corruption(path + ": field " + m.from + " has type " + found->type +
                                  " (width " + std::to_string(found->width) + ")");
      }
      from_.push_back(*found);
    }
    return Status::OK();
  }

  // The header's count includes deleted records; `WriteUpgradedTables` uses it for its progress
  // total.
  uint32_t records() const { return table_->record_count(); }
  const TableLayout& layout() const { return *layout_; }

  // Calls fn with the new record of every live old record; deleted ones
  // are counted in *deleted.
  Status Convert(long* deleted, const std::function<Status(const RecordImage&)>& fn) {
    // One image is reused for every record and cleared before each fill.
    RecordImage image(layout_->fields);
    Status failed;
    // A false return from the callback stops the scan; `failed` keeps the `Fill` or `fn` error
    // that caused the stop.
    Status s = table_->Scan([&](uint32_t recno, const char* rec) {
      if (rec[0] == '*') {
        ++*deleted;
        return true;
      }
      image.Clear();
      failed = Fill(recno, rec, &image);
      if (failed.ok()) failed = fn(image);
      return failed.ok();
    });
    // An error from the scan itself takes precedence over one raised inside the callback.
    return s.ok() ? failed : s;
  }

 private:
  Status Fill(uint32_t recno, const char* rec, RecordImage* image) {
    // Fixed texts go in first, so a mapped field with the same index would overwrite one.
    for (const auto& [field, value] : conversion_->set) {
      image->SetText(field, value);
    }
    for (size_t i = 0; i < from_.size(); ++i) {
      const Mapping& m = conversion_->fields[i];
      const DbfField& old = from_[i];
      const DbfField& now = layout_->fields[static_cast<size_t>(m.to)];
      const std::string_view raw(rec + old.offset, old.width);
      const std::string text = Trimmed(raw);
      auto refuse = [&](const std::string& why) {
        return Status::Corruption(path_ + " record " + std::to_string(recno) + ": " + m.from +
                                  " '" + text + "' " + why);
      };
      std::string out;
      switch (m.kind) {
        case Kind::kText:
          // Only trailing spaces are dropped; leading ones are kept. For example, "  Rent  "
          // becomes "  Rent".
          image->SetText(m.to, std::string(raw.substr(0, raw.find_last_not_of(' ') + 1)));
          break;
        case Kind::kLogical:
          image->SetLogical(m.to, ParseLogicalText(text));
          break;
        case Kind::kDate: {
          // An empty trimmed text leaves the new date blank instead of refusing it.
          if (text.empty()) break;  // kept blank, as stored
          const QDate d = QDate::fromString(QString::fromStdString(text), "yyyyMMdd");
          // The trimmed text must be exactly 8 characters and parse as yyyyMMdd; a 7-character
          // text is refused even if it parses.
          if (text.size() != 8 || !d.isValid()) return refuse("is not a date");
          image->SetText(m.to, text);
          break;
        }
        case Kind::kInteger: {
          // Only signs and digits pass this check; where the sign sits is left to
          // `ParseIntegerText`.
          if (text.find_first_not_of("+-0123456789") != std::string::npos) {
            return refuse("is not a whole number");
          }
          // Refused when the number needs more digits than the new field's width.
          if (!FormatIntegerText(ParseIntegerText(text), now.width, &out)) {
            return refuse("does not fit " + std::to_string(now.width) + " digits");
          }
          image->SetText(m.to, out);
          break;
        }
        case Kind::kAmount: {
          if (text.find_first_not_of("+-0123456789.") != std::string::npos) {
            return refuse("is not an amount");
          }
          // The raw field text, not the trimmed one, is handed to `AmountFromFieldText`.
          const Money amount = AmountFromFieldText(raw);
          if (!FormatNumberText(amount.ToDouble(), now.width, now.decimals, &out)) {
            return refuse("does not fit the amount field");
          }
          image->SetText(m.to, out);
          break;
        }
      }
    }
    return Status::OK();
  }

  const Conversion* conversion_ = nullptr;
  std::string path_;
  const TableLayout* layout_ = nullptr;
  std::unique_ptr<DbfTable> table_;
  std::vector<DbfField> from_;  // the old fields, in the conversion's order
};

// `count` points to the `OldDataSummary` member that gets this table's count, so `CheckOldData`
// fills every count in one loop.
struct Source {
  const std::string* path;
  const Conversion* conversion;
  long OldDataSummary::*count;
};

// Folders, accounts, incomes, expenses: `WriteUpgradedTables` pairs its targets array with this
// order by index.
std::vector<Source> Sources(const OldDataFiles& files) {
  return {{&files.folders, &kFolders, &OldDataSummary::folders},
          {&files.accounts, &kAccounts, &OldDataSummary::accounts},
          {&files.incomes, &kIncomes, &OldDataSummary::incomes},
          {&files.expenses, &kExpenses, &OldDataSummary::expenses}};
}

// Writes the header built from the new layout, fixing the record length for every `Add`.
Status StartTable(FileSystem* fs, const std::string& path, const TableLayout& layout,
                  std::unique_ptr<DbfWriter>* w) {
  DbfHeader h;
  KPR_RETURN_IF_ERROR(DbfHeader::Layout(layout.fields, &h));
  return DbfWriter::Start(fs, path, EncodeDbfHeader(h), h.record_length, w);
}

}  // namespace

// Every path is filled in even when its file is missing; callers must check `*missing` before
// converting.
OldDataFiles FindOldDataFiles(FileSystem* fs, const std::string& dir,
                              std::vector<std::string>* missing) {
  missing->clear();
  OldDataFiles files;
  for (auto [out, name] : {std::pair{&files.incomes, "Inc3.dbf"},
                           {&files.expenses, "Exp3.dbf"},
                           {&files.accounts, "Acc.dbf"},
                           {&files.folders, "Folder.dbf"}}) {
    *out = ResolvePath(fs, dir, name);
    if (!fs->Exists(*out)) missing->push_back(name);
  }
  return files;
}

// Uses the same conversion as the write, so any value the write would refuse is refused here too.
// Deleted records from all four tables are summed into one count.
Status CheckOldData(FileSystem* fs, const OldDataFiles& files, OldDataSummary* summary) {
  *summary = OldDataSummary();
  for (const Source& src : Sources(files)) {
    OldTable t;
    KPR_RETURN_IF_ERROR(t.Open(fs, *src.path, *src.conversion));
    long& count = summary->*src.count;
    KPR_RETURN_IF_ERROR(t.Convert(&summary->deleted, [&](const RecordImage&) {
      ++count;
      return Status::OK();
    }));
  }
  return Status::OK();
}

Status WriteUpgradedTables(FileSystem* fs, const OldDataFiles& files,
                           const UpgradedTablePaths& out, const std::function<void(int)>& progress) {
  // ACCI: the one income account every old income is booked to.
  {
    const TableLayout& layout = *FindLayout(kIncomeAccountTable);
    std::unique_ptr<DbfWriter> w;
    KPR_RETURN_IF_ERROR(StartTable(fs, out.income_accounts, layout, &w));
    RecordImage r(layout.fields);
    // The single account: number 1, named, with its logical field set true.
    r.SetNumber(0, 1);
    r.SetText(1, "Ordinary Income");
    r.SetLogical(2, true);
    KPR_RETURN_IF_ERROR(w->Add(r.data()));
    KPR_RETURN_IF_ERROR(w->Finish());
  }
  // Must follow the order of `Sources`.
  const std::string* targets[] = {&out.folders, &out.expense_accounts, &out.incomes, &out.expenses};
  std::vector<Source> sources = Sources(files);
  std::vector<OldTable> tables(sources.size());
  uint64_t total = 0;
  // Every old table is opened and counted first, so the progress total covers all four.
  for (size_t i = 0; i < sources.size(); ++i) {
    KPR_RETURN_IF_ERROR(tables[i].Open(fs, *sources[i].path, *sources[i].conversion));
    total += tables[i].records();
  }
  uint64_t done = 0;
  int shown = -1;
  long deleted = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    std::unique_ptr<DbfWriter> w;
    KPR_RETURN_IF_ERROR(StartTable(fs, *targets[i], tables[i].layout(), &w));
    KPR_RETURN_IF_ERROR(tables[i].Convert(&deleted, [&](const RecordImage& r) {
      ++done;
      // For example, 50 done out of 200 gives 25. The `max` avoids dividing by zero when every
      // table is empty. Since `total` includes deleted records, the percent can stop short of 100.
      const int percent = static_cast<int>(done * 100 / std::max<uint64_t>(total, 1));
      // Called only when the whole percent changes.
      if (percent != shown && progress) progress(shown = percent);
      return w->Add(r.data());
    }));
    KPR_RETURN_IF_ERROR(w->Finish());
  }
  // Sends the final 100 that deleted records can keep the loop from reaching.
  if (progress) progress(100);
  return Status::OK();
}

}  // namespace kpr
