/*
 * Gives the fixed field layouts of the installed and statement-import tables, finds a layout by
 * name, builds raw records field by field and writes new tables. Each layout list is a
 * function-local static built once on first call, so pointers that FindLayout returns stay valid
 * for the rest of the program. CreateTable computes the header from a layout, starts a DbfWriter,
 * adds one record only for the settings table, then finishes the file. CreateEmptyTables checks
 * every installed table's path before creating any, so one existing table stops it before anything
 * is written.
 */
#include "data/installed_tables.h"

#include <cstring>

#include "data/statement_tables.h"
#include "data/table_names.h"
#include "engine/dbf_header.h"
#include "engine/dbf_table.h"
#include "engine/dbf_value.h"
#include "engine/name_match.h"

namespace kpr {
namespace {

// Only the name, type, width and decimals are set here; offsets are left for Laid to fill.
DbfField F(const char* name, char type, uint16_t width, uint8_t decimals = 0) {
  DbfField f;
  f.name = name;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

// Runs the header layout only for the offsets it assigns each field, returning the filled copy.
std::vector<DbfField> Laid(std::vector<DbfField> fields) {
  DbfHeader h;
  (void)DbfHeader::Layout(fields, &h);  // fills the offsets; our own layouts are sound
  return h.fields;
}

}  // namespace

const std::vector<TableLayout>& InstalledLayouts() {
  static const std::vector<TableLayout> layouts = {
      {kIncomeTable, Laid({F("IncAcc", 'N', 4), F("IncImp", 'L', 1), F("IncDate", 'D', 8),
                     F("IncDesc", 'C', 30), F("IncAmt", 'N', 12, 2), F("FolNo", 'N', 4),
                     F("Archive", 'L', 1)})},
      {kExpenseTable, Laid({F("ExpDate", 'D', 8), F("CheckNo", 'N', 8), F("AccNo", 'N', 4),
                     F("FolNo", 'N', 4), F("PayTo", 'C', 30), F("Amount", 'N', 12, 2),
                     F("EMemo", 'C', 30), F("Archive", 'L', 1)})},
      {kExpenseAccountTable, Laid({F("AccNo", 'N', 4), F("AcDesc", 'C', 30), F("AcDed", 'L', 1)})},
      {kIncomeAccountTable, Laid({F("AccNo", 'N', 4), F("AcDesc", 'C', 30), F("AcDed", 'L', 1)})},
      {kFolderTable, Laid({F("FolNo", 'N', 4), F("FolName", 'C', 30)})},
      {kSettingsTable, Laid({F("UName", 'C', 60), F("FyMonth", 'N', 2), F("FyDay", 'N', 2),
                     F("FontName", 'C', 60), F("FontSize", 'N', 3)})},
  };
  return layouts;
}

const std::vector<TableLayout>& StatementTableLayouts() {
  static const std::vector<TableLayout> layouts = {
      {kImportRuleTable, Laid({F("RuleOrd", 'N', 6), F("RuleName", 'C', 30), F("MatchHow", 'C', 1),
                         F("Pattern", 'C', 60), F("AmtMin", 'N', 12, 2), F("AmtMax", 'N', 12, 2),
                         F("Kind", 'C', 1), F("AccNo", 'N', 4), F("FolNo", 'N', 4),
                         F("PayText", 'C', 30)})},
      {kImportedIdTable, Laid({F("AcctId", 'C', 32), F("FitId", 'C', 64), F("FileName", 'C', 60),
                         F("ImpDate", 'D', 8), F("Kind", 'C', 1), F("RecKey", 'C', 16)})},
      {kBankProfileTable, Laid({F("ProfName", 'C', 30), F("Delim", 'C', 1), F("SkipLines", 'N', 3),
                          F("HasHeader", 'L', 1), F("DateOrd", 'C', 3), F("DecMark", 'C', 1),
                          F("Encoding", 'C', 10), F("Columns", 'C', 100)})},
  };
  return layouts;
}

// Installed layouts are searched before the statement ones; the first match without case wins.
const TableLayout* FindLayout(const std::string& name) {
  for (const auto* list : {&InstalledLayouts(), &StatementTableLayouts()}) {
    for (const auto& l : *list) {
      if (EqualNoCase(l.name, name)) return &l;
    }
  }
  return nullptr;
}

// fields_ is a reference, so the vector passed in must outlive this image.
RecordImage::RecordImage(const std::vector<DbfField>& fields) : fields_(fields) { Clear(); }

void RecordImage::Clear() {
  // One byte more than the fields, for the deletion flag at offset 0; e.g. the folder layout is 1
  // + 4 + 30 = 35 bytes.
  size_t len = 1;
  for (const auto& f : fields_) len += f.width;
  bytes_.assign(len, ' ');
}

void RecordImage::SetText(int field, const std::string& raw) {
  const DbfField& f = fields_[static_cast<size_t>(field)];
  // Cut then padded to exactly the width: width 4 and "ab" give "ab  ", "abcdef" gives "abcd".
  std::string v = raw.substr(0, f.width);
  v.resize(f.width, ' ');
  bytes_.replace(f.offset, f.width, v);
}

void RecordImage::SetNumber(int field, double value) {
  const DbfField& f = fields_[static_cast<size_t>(field)];
  std::string v;
  // A number that cannot be formatted in its width fills the field with '*' rather than leaving it
  // short.
  if (!FormatNumberText(value, f.width, f.decimals, &v)) v.assign(f.width, '*');
  bytes_.replace(f.offset, f.width, v);
}

void RecordImage::SetLogical(int field, bool value) {
  // A logical field is one byte wide, so only its byte at the offset is written.
  bytes_[fields_[static_cast<size_t>(field)].offset] = value ? 'T' : 'F';
}

Status CreateTable(FileSystem* fs, const std::string& path, const TableLayout& layout) {
  // Refused before the header is computed or any file is opened for writing.
  if (fs->Exists(path)) return Status::InvalidArgument(path + ": the table exists already");
  DbfHeader h;
  KPR_RETURN_IF_ERROR(DbfHeader::Layout(layout.fields, &h));
  std::unique_ptr<DbfWriter> w;
  KPR_RETURN_IF_ERROR(DbfWriter::Start(fs, path, EncodeDbfHeader(h), h.record_length, &w));
  // The settings table gets its one record: fields 1 and 2 (FyMonth, FyDay) become 1, field 4
  // (FontSize) 0, and the name fields stay blank.
  if (std::strcmp(layout.name, kSettingsTable) == 0) {
    RecordImage r(h.fields);
    r.SetNumber(1, 1);
    r.SetNumber(2, 1);
    r.SetNumber(4, 0);
    KPR_RETURN_IF_ERROR(w->Add(r.data()));
  }
  return w->Finish();
}

Status CreateEmptyTables(FileSystem* fs, const std::string& dir) {
  for (const auto& l : InstalledLayouts()) {
    const std::string path = ResolvePath(fs, dir, std::string(l.name) + ".dbf");
    if (fs->Exists(path)) return Status::InvalidArgument(path + ": the table exists already");
  }
  for (const auto& l : InstalledLayouts()) {
    KPR_RETURN_IF_ERROR(CreateTable(fs, JoinPath(dir, std::string(l.name) + ".dbf"), l));
  }
  return Status::OK();
}

}  // namespace kpr
