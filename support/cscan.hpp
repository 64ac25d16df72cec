// Numbers in text as the C scanner reads "%f" and "%d": leading white
// space skipped, an optional sign, independent of the locale. Texts are
// NUL-terminated.
#pragma once

#include <cstdint>

namespace mvx {

// On success `p` moves past the number; on failure it stays. A real beyond
// the range of a 32-bit real reads as an infinity (or 0 when too small),
// an integer beyond 32 bits as the nearest end of the range.
bool scan_real(const char*& p, float& value);
bool scan_int(const char*& p, int32_t& value);
// Up to `n` reals separated by white space, stored in order through
// `values`; the count read.
int scan_reals(const char*& p, float* const* values, int n);

}  // namespace mvx
