// A record met by a sequential scan (RecordTable::ScanLive): its fields read
// straight from the stored bytes, without making it the current record.
// The values are those the data store's loads would give.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf_field.h"
#include "engine/dbf_value.h"
#include "text/money.h"

namespace kpr {

class ScannedRecord {
 public:
  ScannedRecord(const std::vector<DbfField>* fields, uint32_t recno, const char* bytes)
      : fields_(fields), recno_(recno), bytes_(bytes) {}

  uint32_t recno() const { return recno_; }
  // The whole stored record, deletion mark first.
  const char* bytes() const { return bytes_; }
  // The stored bytes of a field.
  std::string_view Raw(int field) const {
    const DbfField& f = (*fields_)[static_cast<size_t>(field)];
    return std::string_view(bytes_ + f.offset, f.width);
  }
  int64_t Long(int field) const;
  // A logical field as the record buffers read it ('T', 't', 'Y', 'y').
  bool True(int field) const { return ParseLogicalText(Raw(field)); }
  // An amount as the data store's loads read it: exact cents, half away from
  // zero past two decimals, zero when the field holds no number.
  Money Amount(int field) const;
  // A date field as the number yyyymmdd; 0 when it is blank or not a date.
  int DateNumber(int field) const;
  // Text as stored, blank-padded; also as UTF-8 bytes.
  QString Text(int field) const;
  std::string Utf8(int field) const;

 private:
  const std::vector<DbfField>* fields_;
  uint32_t recno_;
  const char* bytes_;
};

// yyyymmdd of a date, for comparing with ScannedRecord::DateNumber.
int DateNumberOf(int year, int month, int day);

// An amount field's stored text as exact cents: the usual stored form read
// directly, anything else through its double rounded half away from zero;
// zero when it holds no number. The data store's loads read amounts this way.
Money AmountFromFieldText(std::string_view text);

}  // namespace kpr
