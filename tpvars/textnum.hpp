// Numbers in the text forms of the layer: read as the C scanner reads
// "%f" and "%d" (leading white space skipped, independent of the locale),
// written as "%f" and "%12.4f" through the system's one rounding routine.
#pragma once

#include <cstdint>
#include <string>

namespace mvx::tpvars {

// On success `p` moves past the number; on failure it stays.
bool scan_real(const char*& p, float& value);
bool scan_int(const char*& p, int32_t& value);
// Up to `n` reals separated by white space, stored in order; the count read.
int scan_reals(const char*& p, float* const* values, int n);

// "%f": six decimals.
std::string format_f(double x);
// "%12.4f".
std::string format_12_4(double x);

}  // namespace mvx::tpvars
