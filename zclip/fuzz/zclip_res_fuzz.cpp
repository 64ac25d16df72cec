// Runs the height-limit clipper on the example work zone with whatever
// bytes it is given as the tool path's point file outil7.res: the header,
// every point line, the cut at the limit and the clipped file written as
// $TMP/outil.res. A damaged file must end in the run's stop through the
// error report (here a throw, caught below) or in a normal end, never in a
// read outside a buffer, a conversion out of range or a loop that does not
// end.
#include <cstdint>

#include "examples/zclipzone.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fbunit.hpp"
#include "support/trterror.hpp"
#include "testutil/fuzzenv.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/liunite.hpp"
#include "workzone/partbox.hpp"
#include "workzone/litran.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"
#include "zclip/limz.hpp"

namespace {

void reset_modules() {
    mvx::reset_basesurf();
    mvx::reset_partbox();
    mvx::reset_fbfile();
    mvx::fio::reset_fortran_units();
    mvx::reset_trterror();
    mvx::reset_reperes();
    mvx::reset_transfrm();
    mvx::reset_liunite();
    mvx::reset_zoneinfo();
    mvx::reset_zonedir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    mvx::fuzzing::clear_inputs();
    mvx::plat::make_directory(scratch.path("zone"));
    mvx::plat::make_directory(scratch.path("tmp"));
    if (!mvx::make_zclip_zone(scratch.path("zone"), scratch.path("tmp"))) std::abort();
    scratch.put("zone/outil7.res", data, size);
    reset_modules();
    try {
        mvx::limz_main();
    } catch (const mvx::fuzzing::Stopped&) {
    }
    reset_modules();
    return 0;
}
