/*
 * Brings the shared state of the support library back to its start by calling one reset per
 * module. Open units go first and the platform's hooks last, so that the resets before them still
 * run with those in place.
 */
#include "testutil/reset.hpp"

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/chtexg.hpp"
#include "support/environ.hpp"
#include "support/fbunit.hpp"
#include "support/lock.hpp"
#include "support/malloc.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"
#include "support/openc2.hpp"
#include "support/osfuncs.hpp"
#include "support/profile.hpp"
#include "support/trterror.hpp"

namespace mvx::testing {

void reset_support() {
    reset_openc2();
    reset_fbfile();
    fio::reset_fortran_units();

    reset_trterror();
    reset_lock();
    reset_osfuncs();

    reset_chtexg();
    reset_environ();
    reset_messages();

    reset_malloc();

    reset_mvxerr();
    reset_profile();

    // An empty source and a null clock remove what a test installed.
    plat::set_local_time_source({});
    plat::set_manual_clock(nullptr);
    plat::clear_file_faults();
    plat::reset_fresh_names();
}

}  // namespace mvx::testing
