// Run bookkeeping shared through $TMP: the run marker $TMP/erreur.tmp,
// which exists while the guarded part of a run goes on and stays behind
// when that part does not reach its normal end, and the error report
// $TMP/mvxerror.prg, to which programs append their error reports. A
// program that starts its guarded part while the marker is there refuses
// to run and names the program that left it.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

// The identification of the running program (80 characters, blank at
// start); the marker and the error report record it.
fchar<80>& mvxsccs();

// Takes the run marker, once per process: the first call removes
// $TMP/journal, refuses to run (two console lines, then a stop) when the
// marker is there and MODE is not 1, and creates the marker holding the
// trimmed identification. Later calls do nothing.
void trtini(const int32_t& mode);
// Removes the run marker (the marker stays taken for the process).
void trtend(const int32_t& mode);
// The same as trtend.
void trtfin(const int32_t& mode);
// Reports error N with TEXT on the console and in the error report, takes
// the marker when the process has not taken it yet (so it stays behind),
// then stops the program.
[[noreturn]] void trterr(const int32_t& n, ctext text);
// One message line on the console, appended to the error report as well.
void trtmsg(ctext text);
// Sets the identification to the trimmed NAME, then trtini(MODE).
void trtprg(const int32_t& mode, ctext name);

// A blank identification and a marker not yet taken (tests).
void reset_trterror();

}  // namespace mvx
