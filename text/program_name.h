// The program's name and version as every title and document shows them.
#pragma once

namespace kpr {

inline constexpr char kProgramName[] = "TARN Ledgerline 1.06";

}  // namespace kpr
