// Conversions between field text as stored and the values the engine hands
// out. Field text is the raw Windows-1252 bytes of the field, blank-padded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kpr {

// Formats value right-aligned in width with the given decimals, rounded half
// away from zero on its shortest decimal form (2.675 gives 2.68). False when
// the text does not fit the width (never asterisks, never cut).
bool FormatNumberText(double value, int width, int decimals, std::string* out);
// Same for an integer value.
bool FormatIntegerText(int64_t value, int width, std::string* out);

// Reads a number the way dBASE programs do: leading blanks skipped, an
// optional sign, digits with an optional '.' fraction; anything unreadable
// counts as 0 (blank fields are 0).
double ParseNumberText(std::string_view text);
// The whole-number part of the text, saturated to the int64 range.
int64_t ParseIntegerText(std::string_view text);

// Whether text is a number as a dBASE numeric field holds one: blanks, an
// optional '-' or '+', digits with at most one '.' among or after them (at
// least one digit in all), then blanks. Asterisks (a value that did not
// fit), exponents, commas and anything else are not.
bool StrictNumberText(std::string_view text);

// Why the stored text of a field of type type (C, N, F, D, L) is no value
// of that type: "" when it is one. Blank is a value of every type; a date
// is eight digits of an existing day from the year 1 on; a logical is one
// of T, F, Y, N and '?' in either case. Text fields hold any bytes.
std::string FieldTextFault(char type, std::string_view text);

// T, t, Y and y are true; blanks and everything else false.
inline bool ParseLogicalText(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

}  // namespace kpr
