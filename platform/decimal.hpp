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
