// Names of files, fields and tags compare without regard to ASCII case, as
// dBASE programs compare them.
#pragma once

#include <algorithm>
#include <string_view>

namespace kpr {

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace kpr
