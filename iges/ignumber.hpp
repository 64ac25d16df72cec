// Number tokens of the parameter data converted from their text. The
// usual forms (an optional sign, digits, for a real a point and an E or D
// exponent) are converted directly; every other form goes through the
// internal read of an Iw or Fw.0 field of the token's width with blanks
// ignored, so that each token gives the value and the status that read
// gives it.
#pragma once

#include <cstdint>
#include <string_view>

namespace mvx {

// The widest token a number is read from.
inline constexpr int64_t kIgNumberWidth = 80;

// 0 with VALUE set when TOKEN (at most kIgNumberWidth characters) reads
// whole as an integer, or as a real; otherwise the internal read's status,
// VALUE as that read leaves it.
int ig_read_integer_token(std::string_view token, int32_t& value);
int ig_read_real_token(std::string_view token, double& value);

}  // namespace mvx
