// The numeric fields of the surface data file's records, appended to the
// line being built: the same characters as the formatted write's Ew.d
// (no scale factor, no plus sign) and Iw edits, without a string per field.
#pragma once

#include <cstdint>
#include <string>

namespace mvx {

// Appends the Ew.d field of X (d >= 1): blanks, a minus for a negative
// sign bit, "0." and the d digits of |X| rounded to d significant digits
// (ties away from zero), "E" and a signed two-digit exponent, or a signed
// three-digit exponent without its letter. False, with OUT unchanged,
// when X is not finite or the field cannot hold it (the write gives
// asterisks then).
bool ig_append_exponent_field(std::string& out, double x, int w, int d);
// The same field written at OUT, which has room for max(w, d + 7)
// characters: its end, or nullptr (OUT's contents then undefined).
char* ig_put_exponent_field(char* out, double x, int w, int d);

// Appends the Iw field of V (w >= 1): the digits right-justified, a minus
// before a negative value. False, with OUT unchanged, when they do not fit.
bool ig_append_integer_field(std::string& out, int64_t v, int w);
// The same field written at OUT, which has room for w characters.
char* ig_put_integer_field(char* out, int64_t v, int w);

}  // namespace mvx
