// The reset of the report generator's layer for tests. Header-only, so
// that only a test program that includes it links the report library.
#pragma once

#include "report/gencalc.hpp"
#include "report/genstate.hpp"
#include "report/hpgl.hpp"
#include "report/psout.hpp"
#include "testutil/reset_tpvars.hpp"

namespace mvx::testing {

// Puts every module of the report generator alone back to its starting
// state (the run record with its PostScript and HPGL output, and the
// calculator), for a fixture whose lower layers are set up already.
inline void reset_report_layer() {
    report::reset_geninfo();
    report::reset_psout();
    report::reset_hpgl();
    report::reset_calc();
}

// The report generator and every layer below it.
inline void reset_report() {
    reset_report_layer();
    reset_tpvars();
}

}  // namespace mvx::testing
