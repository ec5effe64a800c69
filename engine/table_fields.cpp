// Table: the current record's fields, read as text and numbers and set
// from them (in the record buffer; Commit writes the record).
#include <algorithm>
#include <cstring>

#include "engine/codepage.h"
#include "engine/dbf_value.h"
#include "engine/table.h"

namespace kpr {

// The view points into the current record buffer, so it shows assignments made so far and, at end
// of file, the blank phantom; fields().at throws std::out_of_range for a bad field number.
std::string_view Table::RawText(int field) const {
  const DbfField& f = fields().at(static_cast<size_t>(field));
  return std::string_view(record_).substr(f.offset, f.width);
}

// Memo fields read as blanks of the field's width, not as memo text; other fields are converted
// from the code page to UTF-8.
std::string Table::Text(int field) const {
  if (fields().at(static_cast<size_t>(field)).type == 'M') {
    return std::string(fields()[static_cast<size_t>(field)].width, ' ');
  }
  return Cp1252ToUtf8(RawText(field));
}

// These parse whatever bytes the field holds, with no check of its type.
int64_t Table::Long(int field) const { return ParseIntegerText(RawText(field)); }
double Table::Double(int field) const { return ParseNumberText(RawText(field)); }
bool Table::True(int field) const { return ParseLogicalText(RawText(field)); }

// Every setter calls this first, so a refused assignment leaves record_ and dirty_ untouched.
Status Table::CheckField(int field) const {
  if (field < 0 || field >= static_cast<int>(fields().size())) {
    return Status::InvalidArgument(file_name() + ": no field number " + std::to_string(field));
  }
  if (eof_) {
    return Status::InvalidArgument(file_name() + ": no current record to change (end of file)");
  }
  if (fields()[static_cast<size_t>(field)].type == 'M') {
    return Status::InvalidArgument(file_name() + ": memo field " +
                                   fields()[static_cast<size_t>(field)].name + " is read-only");
  }
  return Status::OK();
}

// Callers pass exactly f.width bytes, so the replace keeps the record's length and every other
// field's offset; dirty_ makes Commit write the record on the next move, Flush or close.
Status Table::PutField(int field, const std::string& bytes) {
  const DbfField& f = fields()[static_cast<size_t>(field)];
  record_.replace(f.offset, f.width, bytes);
  dirty_ = true;
  return Status::OK();
}

Status Table::SetText(int field, std::string_view utf8) {
  KPR_RETURN_IF_ERROR(CheckField(field));
  const DbfField& f = fields()[static_cast<size_t>(field)];
  if (f.type != 'N' && f.type != 'F') {
    // Plain ASCII (the same in the code page) goes straight into the
    // record: a bulk change composes a hundred thousand of these.
    const size_t n = std::min<size_t>(utf8.size(), f.width);
    // Only the first n bytes need checking, because anything past the width is dropped: "AB" in a
    // width of 5 becomes "AB   ".
    if (std::all_of(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(n),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      char* dst = record_.data() + f.offset;
      std::memcpy(dst, utf8.data(), n);
      std::memset(dst + n, ' ', f.width - n);
      dirty_ = true;
      return Status::OK();
    }
  }
  // Text with non-ASCII bytes, and all numeric text, is converted first, so the width counts
  // code-page bytes rather than UTF-8 bytes.
  std::string raw = Utf8ToCp1252(utf8);
  if (f.type == 'N' || f.type == 'F') {
    // Numeric text is trimmed and right-aligned: " 12 " in a width of 5 becomes "   12", and all
    // blanks give a blank field. Text that is too wide is refused rather than cut, since cutting
    // would change the number.
    const auto first = raw.find_first_not_of(' ');
    raw = first == std::string::npos ? "" : raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    if (raw.size() > f.width) {
      return Status::InvalidArgument(file_name() + " record " + std::to_string(recno_) +
                                     " field " + f.name + ": '" + raw + "' does not fit a width of " +
                                     std::to_string(f.width));
    }
    return PutField(field, std::string(f.width - raw.size(), ' ') + raw);
  }
  // Other types are cut to the width, then padded with blanks.
  if (raw.size() > f.width) raw.resize(f.width);
  raw.resize(f.width, ' ');
  return PutField(field, raw);
}

// Formats a number into its field with format(field, &text); a value that
// does not fit is refused and the record left as it was.
template <typename Format>
Status Table::PutNumber(int field, const std::string& shown, Format&& format) {
  KPR_RETURN_IF_ERROR(CheckField(field));
  const DbfField& f = fields()[static_cast<size_t>(field)];
  if (f.type != 'N' && f.type != 'F') {
    return Status::InvalidArgument(file_name() + " field " + f.name + " is not numeric");
  }
  std::string text;
  // The field is written only when format succeeds.
  if (!format(f, &text)) {
    return Status::InvalidArgument(file_name() + " record " + std::to_string(recno_) + " field " +
                                   f.name + ": the value " + shown + " does not fit (width " +
                                   std::to_string(f.width) + ", " + std::to_string(f.decimals) +
                                   " decimals)");
  }
  return PutField(field, text);
}

Status Table::SetDouble(int field, double value) {
  // The shown text is used only in the refusal message.
  return PutNumber(field, std::to_string(value), [&](const DbfField& f, std::string* text) {
    return FormatNumberText(value, f.width, f.decimals, text);
  });
}

Status Table::SetLong(int field, int64_t value) {
  return PutNumber(field, std::to_string(value), [&](const DbfField& f, std::string* text) {
    // With decimals the integer goes through double, which holds integers exactly only up to 2^53.
    return f.decimals == 0
               ? FormatIntegerText(value, f.width, text)
               : FormatNumberText(static_cast<double>(value), f.width, f.decimals, text);
  });
}

Status Table::SetLogical(int field, bool value) {
  KPR_RETURN_IF_ERROR(CheckField(field));
  const DbfField& f = fields()[static_cast<size_t>(field)];
  // The first byte holds 'T' or 'F', and the rest of the field is blank.
  std::string text(f.width, ' ');
  text[0] = value ? 'T' : 'F';
  return PutField(field, text);
}

}  // namespace kpr
