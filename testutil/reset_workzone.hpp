// The reset of the work-zone layer for tests. Header-only, so that only a
// test program that includes it links the work-zone library.
#pragma once

#include "testutil/reset.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/crenom.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/litran.hpp"
#include "workzone/liunite.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx::testing {

// Puts every module of the work zone alone back to its starting state, for
// a fixture whose support library is set up already (its message handlers
// installed). The journal's memory image goes before the journal, which
// it is installed in.
inline void reset_workzone_layer() {
    reset_crenom();
    reset_journal_mem();
    reset_journal();
    reset_zoneinfo();
    reset_fileinfo();
    reset_liunite();
    reset_zonedir();
    reset_reperes();
    reset_transfrm();
    reset_basesurf();
    reset_partbox();
}

// The work zone and the support library below it. The work zone lets go
// of what it holds before the support library takes its units back.
inline void reset_workzone() {
    reset_workzone_layer();
    reset_support();
}

}  // namespace mvx::testing
