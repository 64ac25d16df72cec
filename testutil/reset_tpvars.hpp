// The reset of the tool-path variables layer for tests. Header-only, so
// that only a test program that includes it links the tpvars library.
#pragma once

#include "testutil/reset_workzone.hpp"
#include "tpvars/filefns.hpp"
#include "tpvars/getmvxvr.hpp"
#include "tpvars/strfns.hpp"
#include "tpvars/strtable.hpp"
#include "tpvars/tpftypes.hpp"
#include "tpvars/unitsscl.hpp"
#include "tpvars/varinfo.hpp"

namespace mvx::testing {

// Puts every module of the tool-path variables alone back to its starting
// state, for a fixture whose lower layers are set up already.
inline void reset_tpvars_layer() {
    tpvars::reset_getmvxvr();
    tpvars::reset_varinfo();
    tpvars::reset_strtable();
    tpvars::reset_tpftypes();
    tpvars::reset_filefns();
    tpvars::reset_strfns();
    tpvars::reset_unitsscl();
}

// The tool-path variables and every layer below them.
inline void reset_tpvars() {
    reset_tpvars_layer();
    reset_workzone();
}

}  // namespace mvx::testing
