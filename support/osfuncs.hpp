// What the numerical modules ask of the operating system: local time and
// date as integers, the host type codes, a code classification, the
// processor count, and the fixed-width real-to-text conversion behind the
// integer and real texts of the character helpers.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// Numerical forms (every argument by reference).

// t[0..2] := hour (0-23), minute, second of the local time; 99, 99, 99 when
// the platform cannot convert the time.
void ostime(int32_t* t);
// d[0..2] := day of the month (1-31), month (1-12), four-digit year;
// 99, 99, 9999 when the platform cannot convert the date.
void osdate(int32_t* d);
// The host type and subtype codes: 4 and 1 (installation files and
// templates branch on them).
void ostype(int32_t& type);
void ossubtype(int32_t& subtype);
// cls := 1 for code 1 or 10, 2 for code 2, 3 for codes 3 to 8, else 0.
void osclass(const int32_t& code, int32_t& cls);
// text := x with n decimals, right-justified in LEN(text)-1 characters with
// always a decimal point, and a final blank; xr := the printed value read
// back. A number too wide for the field fills it with '*' (xr is then the
// rounded value all the same).
void rtotext(const float& x, const int32_t& n, ftext text, float& xr);
void ncpus_f(int32_t& n);
void osundef_f(int32_t& v);

// String forms.

// The processor count of the platform, asked once and kept (asked again
// while the kept value is 0 or less).
int ncpus();
int osundef();

// Forgets the kept processor count (tests).
void reset_osfuncs();

}  // namespace mvx
