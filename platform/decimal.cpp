#include "platform/decimal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace mvx::plat {

namespace {

// |x| = m x 2^q with m odd (x finite, not zero): the decimal expansion of
// |x| is then known to end exactly where the rounding ties can be told.
struct Binary {
    uint64_t m;
    int q;
};

Binary binary_of(double ax) {
    uint64_t bits = 0;
    std::memcpy(&bits, &ax, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int q = -1074;
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        q = biased - 1075;
    }
    const int tz = std::countr_zero(m);
    return {m >> tz, q + tz};
}

constexpr uint64_t kPowersOfFive[] = {1,
                                      5,
                                      25,
                                      125,
                                      625,
                                      3125,
                                      15625,
                                      78125,
                                      390625,
                                      1953125,
                                      9765625,
                                      48828125,
                                      244140625,
                                      1220703125,
                                      6103515625,
                                      30517578125,
                                      152587890625,
                                      762939453125,
                                      3814697265625,
                                      19073486328125,
                                      95367431640625,
                                      476837158203125,
                                      2384185791015625};
constexpr int kMaxPowerOfFive = 22;

// Whether the exact value of |x| is a tie between two decimals whose last
// digit is at 10^(place+1): its expansion then ends with a 5 at 10^place.
// A fraction m x 2^q (q < 0) is m x 5^-q x 10^q, an odd multiple of 5 that
// ends at 10^q. An integer m x 2^q ends with a 5 at 10^q exactly when m
// holds 5^(q+1), since its factor 2 must then be 10^q's alone.
bool ends_with_five_at(const Binary& b, int place) {
    if (b.q != place) return false;
    if (b.q < 0) return true;
    return b.q + 1 <= kMaxPowerOfFive && b.m % kPowersOfFive[b.q + 1] == 0;
}

// The decimal exponent of the first significant digit of |x| is one of
// lo..hi (bounds kept one wider than needed against the rounding of the
// logarithm).
void exponent_bounds(const Binary& b, int& lo, int& hi) {
    const int top = b.q + (64 - std::countl_zero(b.m));  // 2^(top-1) <= |x| < 2^top
    constexpr double kLog10Of2 = 0.30102999566398119521;
    lo = static_cast<int>(std::floor((top - 1) * kLog10Of2)) - 1;
    hi = static_cast<int>(std::floor(top * kLog10Of2)) + 1;
}

// Adds one unit to the last digit; may grow the string by one digit.
bool increment(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// to_chars rounds the exact binary value correctly to the digits asked,
// ties to even; it differs from ties away from zero only on an exact tie,
// which the callers tell from the binary form and then write out with one
// digit more (the 5, exact) to round away themselves.

// Writes |x| by to_chars into a buffer of `size` characters, on the stack
// for the usual fields; `use` gets the text.
template <class Use>
void with_chars(double ax, std::chars_format form, int precision, size_t size, Use use) {
    char small[128];
    std::vector<char> large;
    char* buf = small;
    if (size > sizeof small) {
        large.resize(size);
        buf = large.data();
    }
    auto res = std::to_chars(buf, buf + size, ax, form, precision);
    use(buf, res.ptr);
}

// |x| with exactly `precision` + 1 significant digits: the digits and the
// decimal exponent of the first one.
void scientific_digits(double ax, int precision, std::string& digits, int& exp10) {
    with_chars(ax, std::chars_format::scientific, precision, static_cast<size_t>(precision) + 16,
               [&](const char* first, const char* last) {
                   const char* e = std::find(first, last, 'e');
                   digits.assign(1, first[0]);
                   if (precision > 0) digits.append(first + 2, static_cast<size_t>(e - (first + 2)));
                   exp10 = 0;
                   std::from_chars(e + (e[1] == '+' ? 2 : 1), last, exp10);
               });
}

// All integer digits of |x| and exactly `decimals` (>= 0) decimals, no point.
std::string fixed_digits(double ax, int decimals) {
    std::string digits;
    with_chars(ax, std::chars_format::fixed, decimals, static_cast<size_t>(decimals) + 330,
               [&](const char* first, const char* last) {
                   const size_t n = static_cast<size_t>(last - first);
                   if (decimals == 0) {
                       digits.assign(first, n);
                   } else {
                       const size_t int_len = n - static_cast<size_t>(decimals) - 1;
                       digits.reserve(n - 1);
                       digits.assign(first, int_len);
                       digits.append(first + int_len + 1, static_cast<size_t>(decimals));
                   }
               });
    return digits;
}

// The digits of |x| rounded to `decimals` (>= 0) decimals, ties away from zero.
std::string round_fixed(double ax, int decimals) {
    if (!ends_with_five_at(binary_of(ax), -decimals - 1)) return fixed_digits(ax, decimals);
    std::string digits = fixed_digits(ax, decimals + 1);
    digits.pop_back();
    increment(digits);
    return digits;
}

// The digits of |x| rounded to 10^-decimals for decimals < 0 (tens,
// hundreds, ...), ties away from zero. The integer digits of |x| are exact
// (below 2^53 from its integer part, above it |x| is an integer), and a
// fraction only adds to the dropped part, so the first dropped digit
// decides.
std::string round_above_units(double ax, int decimals) {
    std::string whole = ax < 0x1p53 ? std::to_string(static_cast<uint64_t>(ax)) : fixed_digits(ax, 0);
    const size_t drop = static_cast<size_t>(-decimals);
    if (whole.size() < drop) return "0";
    std::string kept = whole.substr(0, whole.size() - drop);
    if (whole[whole.size() - drop] >= '5') {
        if (kept.empty())
            kept = "1";
        else
            increment(kept);
    }
    return kept;
}

constexpr int kMaxExactPower = 22;

// Most decimals for which the product of a single-precision value and
// 10^decimals is always exact in a double (below).
constexpr int kMaxSingleExactPower = 12;

// Whether ax x 10^decimals, rounded to the double p, is that product
// exactly. For a value that a float holds (most printed values were
// floats) it always is up to 12 decimals, with no need to look: ax is
// m x 2^e with an odd m of at most 24 bits, 10^d = 5^d x 2^d, and 5^12 =
// 244,140,625 < 2^28, so the product is an odd integer of at most
// 24 + 28 = 52 bits times a power of two. A double holds that exactly
// (53 bits), and no float is large or small enough to leave the double's
// exponent range when scaled by at most 10^12. Any other value is checked
// with the fused product, whose remainder is zero only for an exact one
// (a call into the C library here, which the float test spares the
// common case).
bool product_is_exact(double ax, int decimals, double scale, double p) {
    if (decimals <= kMaxSingleExactPower && static_cast<double>(static_cast<float>(ax)) == ax) return true;
    return std::fma(ax, scale, -p) == 0.0;
}

// The rounding of |x| (finite, not zero) to `decimals` decimals as an
// integer count of 10^-decimals, when it can be had without the decimal
// expansion: |x| x 10^decimals is then exact in a double and below 2^52,
// so that its fraction is exact too and decides the rounding as the exact
// value would. Most printed numbers (reals of a few decimals) take this
// way.
bool scaled_exactly(double ax, int decimals, uint64_t& whole) {
    if (decimals < 0 || decimals > kMaxExactPower) return false;
    const double scale = kExactPowersOfTen[decimals];
    const double p = ax * scale;
    if (!(p < 0x1p52) || !product_is_exact(ax, decimals, scale, p)) return false;
    // A tie goes away from zero. Whether a value rounds up is as good as
    // random for the values a program prints (a float read from three
    // decimals lies on either side of them): added, not branched on.
    const double w = std::floor(p);
    whole = static_cast<uint64_t>(w) + static_cast<uint64_t>(p - w >= 0.5);
    return true;
}

RoundedDecimal non_finite(double x) {
    RoundedDecimal r;
    r.finite = false;
    r.negative = std::signbit(x);
    r.digits = std::isnan(x) ? "NaN" : "Inf";
    return r;
}

}  // namespace

RoundedDecimal round_to_decimals(double x, int decimals) {
    if (!std::isfinite(x)) return non_finite(x);
    RoundedDecimal r;
    r.negative = std::signbit(x);
    r.exponent = -decimals;
    double ax = std::fabs(x);
    if (ax == 0.0) {
        r.digits = "0";
        return r;
    }
    if (uint64_t whole = 0; scaled_exactly(ax, decimals, whole)) {
        r.digits = std::to_string(whole);
        return r;
    }
    std::string kept = decimals >= 0 ? round_fixed(ax, decimals) : round_above_units(ax, decimals);
    size_t nz = kept.find_first_not_of('0');
    r.digits = nz == std::string::npos ? "0" : kept.substr(nz);
    return r;
}

bool round_to_decimals_exactly(double x, int decimals, uint64_t& units, bool& negative) {
    if (!std::isfinite(x)) return false;
    const double ax = std::fabs(x);
    uint64_t whole = 0;
    if (ax != 0.0 && !scaled_exactly(ax, decimals, whole)) return false;
    units = whole;
    negative = std::signbit(x);
    return true;
}

RoundedDecimal round_to_significant(double x, int significant, int* decimal_exponent) {
    if (!std::isfinite(x)) {
        if (decimal_exponent) *decimal_exponent = 0;
        return non_finite(x);
    }
    RoundedDecimal r;
    r.negative = std::signbit(x);
    double ax = std::fabs(x);
    if (significant < 1) significant = 1;
    if (ax == 0.0) {
        r.exponent = 0;
        if (decimal_exponent) *decimal_exponent = 0;
        r.digits = "0";
        return r;
    }
    int exp10 = 0;
    std::string kept;
    // A tie has its 5 at 10^(exp10 - significant): only values whose first
    // digit may stand at q + significant need the longer look.
    const Binary b = binary_of(ax);
    int lo = 0;
    int hi = 0;
    exponent_bounds(b, lo, hi);
    bool tie = false;
    if (b.q + significant >= lo && b.q + significant <= hi) {
        scientific_digits(ax, significant, kept, exp10);
        tie = kept.back() == '5' && ends_with_five_at(b, exp10 - significant);
    }
    if (tie) {
        kept.pop_back();
        if (increment(kept)) {
            kept.pop_back();
            ++exp10;
        }
    } else {
        scientific_digits(ax, significant - 1, kept, exp10);
    }
    r.digits = std::move(kept);
    r.exponent = exp10 - (significant - 1);
    if (decimal_exponent) *decimal_exponent = exp10;
    return r;
}

std::string format_fixed(double x, int decimals, bool force_point) {
    if (decimals < 0) decimals = 0;
    RoundedDecimal r = round_to_decimals(x, decimals);
    std::string out;
    if (r.negative) out.push_back('-');
    if (!r.finite) {
        out += r.digits;
        return out;
    }
    std::string d = r.digits;
    if (d.size() <= static_cast<size_t>(decimals)) d.insert(0, static_cast<size_t>(decimals) + 1 - d.size(), '0');
    size_t int_len = d.size() - static_cast<size_t>(decimals);
    out.append(d, 0, int_len);
    if (decimals > 0 || force_point) out.push_back('.');
    out.append(d, int_len, std::string::npos);
    return out;
}

std::string format_c_fixed(double x, int width, int decimals) {
    std::string s = format_fixed(x, decimals, true);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace mvx::plat
