// Tool-path file names: "outil", the tool-path number as text, the
// extension; in the work zone for tool path n, in the temporary directory
// for the current tool path (number 0). String form.
#pragma once

#include <cstdint>

namespace mvx {

// The number text of n (empty for 0, "12" for 12, "12.3" for 30012), in
// one of five buffers used in turn: valid until five further calls.
const char* toolnumstr(int32_t n);
// "outil" + number text + `ext` (absent: none). Valid until the next call.
const char* toolfilebase(int32_t n, const char* ext);
// "$MVXZONE/" (n not 0) or "$TMP/" (n = 0) + the base name, expanded as a
// file name; a failed expansion leaves the name unexpanded. Valid until
// the next call.
const char* toolfilename(int32_t n, const char* ext);
// The tool-path number a file name names: after the last "outil" of its
// last component (the whole name when there is none), "main[.sub]" gives
// sub x 10000 + main, each read as the C scanner reads "%d"; 0 when there
// is no number, or when the result is beyond 32 bits.
int32_t toolnumfromname(const char* name);

// Empties the returned texts and restarts the rotation (tests).
void reset_crenom();

}  // namespace mvx
