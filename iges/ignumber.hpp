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

// The number that eight digits make, from their values 0 to 9 in the
// bytes of DIGITS, the first digit in the lowest byte: the bytes combined
// in pairs, fours and eights, without a branch on each.
inline uint64_t eight_digit_value(uint64_t digits) {
    uint64_t v = ((digits & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// The widest token a number is read from.
inline constexpr int64_t kIgNumberWidth = 80;

// 0 with VALUE set when TOKEN (at most kIgNumberWidth characters) reads
// whole as an integer, or as a real; otherwise the internal read's status,
// VALUE as that read leaves it.
int ig_read_integer_token(std::string_view token, int32_t& value);
int ig_read_real_token(std::string_view token, double& value);

// The commonest forms read from P on, up to the first character that
// does not belong to them (at most END): a real [sign] digits [. digits]
// of 15 digits at most, an integer [sign] and 1 to 9 digits. The end of
// the form, or nullptr when the text there does not begin with one (no
// digit, too many digits). A token of exactly this form reads to the
// same value through ig_read_real_token and ig_read_integer_token.
const char* ig_scan_short_real(const char* p, const char* end, double& value);
const char* ig_scan_short_integer(const char* p, const char* end, int32_t& value);

}  // namespace mvx
