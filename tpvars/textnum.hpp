// Numbers in the text forms of the layer: read as the C scanner reads
// "%f" and "%d" (leading white space skipped, independent of the locale),
// written as "%f" and "%12.4f" through the system's one rounding routine.
#pragma once

#include <cstdint>
#include <string>

#include "support/cscan.hpp"

namespace mvx::tpvars {

// The numbers are read by the support library's C-style scanner.
using mvx::scan_int;
using mvx::scan_real;
using mvx::scan_reals;

// "%f": six decimals.
std::string format_f(double x);
// "%12.4f".
std::string format_12_4(double x);
// "%14.5f".
std::string format_14_5(double x);

}  // namespace mvx::tpvars
