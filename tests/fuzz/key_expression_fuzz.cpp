// A key expression from any text, as a group file or an index header may
// hold it: the input up to its first newline is the expression, the bytes
// after it a record (blank-padded or cut to the record's length). Parsing
// gives an expression or InvalidArgument quoting the text; an expression
// gives keys of exactly its key size.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/key_expression.h"
#include "tests/fuzz/fuzz_check.h"

namespace kpr::fuzz {
namespace {

// The ledger's kinds of field, and the odd ones a foreign table may have: a
// date narrower than eight, a float, text wider than 255.
std::vector<DbfField> Fields(size_t* record_length) {
  std::vector<DbfField> fields = {
      {"ACCNO", 'N', 4, 0, 0}, {"FOLNO", 'N', 4, 0, 0},  {"EXPDATE", 'D', 8, 0, 0},
      {"NAME", 'C', 10, 0, 0}, {"AMOUNT", 'N', 12, 2, 0}, {"NOTES", 'M', 10, 0, 0},
      {"FLAG", 'L', 1, 0, 0},  {"RATE", 'F', 8, 3, 0},   {"SHORTD", 'D', 4, 0, 0},
      {"WIDE", 'C', 300, 0, 0}, {"Mixed_1", 'N', 20, 18, 0},
  };
  uint32_t offset = 1;
  for (DbfField& f : fields) {
    f.offset = offset;
    offset += f.width;
  }
  *record_length = offset;
  return fields;
}

}  // namespace
}  // namespace kpr::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpr;
  using namespace kpr::fuzz;
  static size_t record_length = 0;
  static const std::vector<DbfField> fields = Fields(&record_length);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string text = input.substr(0, newline);
  std::string record = newline == std::string::npos ? "" : input.substr(newline + 1);
  record.resize(record_length, ' ');

  KeyExpression e;
  const Status s = KeyExpression::Parse(text, fields, &e);
  if (!s.ok()) {
    Require(s.IsInvalidArgument(), "Parse gave " + s.ToString());
    Require(s.message().find("\"" + text + "\"") != std::string::npos,
            "the error does not quote the expression: " + s.message());
    return 0;
  }
  Require(e.text() == text, "the expression keeps other text than it was given");
  std::string key = "x";
  e.Evaluate(record.data(), &key);
  Require(key.size() == e.key_size() + 1, "a key is not as long as the key size says");
  std::string again;
  e.Evaluate(record.data(), &again);
  Require(again == key.substr(1), "one record gives two keys");
  return 0;
}
