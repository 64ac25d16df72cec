// Decimal rounding of binary reals, shared by every number the system
// prints (edit descriptors, C-style real formatting, free-form output).
// The exact binary value is rounded to the nearest decimal, ties away from
// zero: 2.5 with no decimals gives 3, 0.125 with two decimals gives 0.13.
#pragma once

#include <cstdint>
#include <string>

namespace mvx::plat {

struct RoundedDecimal {
    bool negative = false;  // sign bit of the value (so -0.0 and -0.001 keep it)
    std::string digits;     // decimal digits, no leading zeros; "0" for zero
    int exponent = 0;       // value = digits x 10^exponent
    bool finite = true;     // false for infinities and NaN (digits "Inf"/"NaN")
};

// Rounds to `decimals` digits after the decimal point; a negative count
// rounds to tens, hundreds, ... (-2 keeps hundreds).
RoundedDecimal round_to_decimals(double x, int decimals);

// The same rounding as round_to_decimals, as a count of 10^-decimals
// (|x| rounded = units x 10^-decimals), when it is had without the decimal
// expansion: x = 0, or |x| x 10^decimals exact in a double and below 2^52
// (most printed reals of a few decimals). False, with nothing set, for any
// other value: round_to_decimals then gives the digits.
bool round_to_decimals_exactly(double x, int decimals, uint64_t& units, bool& negative);

// "00" to "99": the two digits of N at 2N.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The powers of ten a double holds exactly: 10^0 to 10^22.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m x 10^k in R (float or double), correctly rounded, when R holds m and
// 10^|k| exactly (m <= 2^24 and |k| <= 10 for a float, m <= 2^53 and
// |k| <= 22 for a double): one product or quotient of two exact values is
// rounded once, as the conversion of the decimal text is. False, with
// nothing set, for any other m and k.
template <class R>
bool exact_decimal_value(uint64_t m, int64_t k, R& out) {
    constexpr bool single = sizeof(R) == sizeof(float);
    constexpr uint64_t kMaxMantissa = single ? uint64_t{1} << 24 : uint64_t{1} << 53;
    constexpr int64_t kMaxPower = single ? 10 : 22;
    if (m > kMaxMantissa || k > kMaxPower || k < -kMaxPower) return false;
    const R power = static_cast<R>(kExactPowersOfTen[k < 0 ? -k : k]);
    const R v = static_cast<R>(m);
    out = k < 0 ? v / power : v * power;
    return true;
}

// Rounds to `significant` digits (>= 1). The digits have exactly that many
// characters unless the value is zero; `decimal_exponent` receives e with
// value = d.ddd x 10^e (0 for zero).
RoundedDecimal round_to_significant(double x, int significant, int* decimal_exponent);

// "[-]I.F" with exactly `decimals` decimals and at least one integer digit;
// a point is always written when `force_point` (also with no decimals).
std::string format_fixed(double x, int decimals, bool force_point = true);

// The C form "%#W.Nf": right-justified in `width` characters (wider when the
// number needs more), exactly N decimals, always a decimal point.
std::string format_c_fixed(double x, int width, int decimals);

}  // namespace mvx::plat
