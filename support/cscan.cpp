/*
 * Reads reals and integers from a NUL-terminated text through a cursor the caller owns. Each scan
 * works on its own copy and moves the cursor only on success, so a failed scan can be retried as
 * another type.
 */
#include "support/cscan.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace mvx {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skip_space(const char* p) {
    while (*p && is_space(*p)) ++p;
    return p;
}

const char* text_end(const char* p) {
    while (*p) ++p;
    return p;
}

// An optional sign at `s`; `s` moves past it.
bool take_sign(const char*& s) {
    bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    return negative;
}

}  // namespace

bool scan_real(const char*& p, float& value) {
    const char* s = skip_space(p);
    bool negative = take_sign(s);
    // from_chars takes a minus itself, so without this test "--5" would read as 5.
    if (*s == '+' || *s == '-') return false;
    const char* end = text_end(s);
    float f = 0;
    auto r = std::from_chars(s, end, f, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range of a 32-bit real: what the C scanner stores.
        double d = 0;
        auto rd = std::from_chars(s, end, d, std::chars_format::general);
        if (rd.ptr == s) return false;
        f = std::fabs(d) > 1 ? std::numeric_limits<float>::infinity() : 0.0f;
        r.ptr = rd.ptr;
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -f : f;
    p = r.ptr;
    return true;
}

bool scan_int(const char*& p, int32_t& value) {
    const char* s = skip_space(p);
    bool negative = take_sign(s);
    if (*s < '0' || *s > '9') return false;
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        // Growth stops once v passes 2^31, so v cannot overflow, yet later digits are still
        // consumed: "99999999999" stops at 9999999999 and gives 2147483647.
        if (v <= int64_t{INT32_MAX} + 1) v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative) v = -v;
    // Out of range: the nearest end of the range.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = static_cast<int32_t>(v);
    p = s;
    return true;
}

// Stops at the first failure, leaving p after the last real read and the remaining targets
// untouched: "1 2 x" with n = 3 returns 2.
int scan_reals(const char*& p, float* const* values, int n) {
    int k = 0;
    while (k < n && scan_real(p, *values[k])) ++k;
    return k;
}

}  // namespace mvx
