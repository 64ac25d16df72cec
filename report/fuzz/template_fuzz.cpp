// Evaluates whatever bytes it is given as a template of the report
// generator, on the example work zone of the post-processor (its journal,
// zone.inf, part database and parameters give the reserved names their
// values): every command, reference, format, condition, loop and the
// PostScript writer, into a result buffer. The commands that act outside
// the run (EXECUTE, FILE, POSTSCRIPT with a path, SET of an environment
// variable) are turned off, so a template can neither run a command nor
// write a file of its naming; a manual clock stands in for the wait for
// the next second. A template must end in a result or in an error report,
// never in a read outside a buffer or a run that does not end.
#include <cstdint>
#include <string>
#include <vector>

#include "examples/ncpostzone.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "report/gencalc.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "report/hpgl.hpp"
#include "support/fbunit.hpp"
#include "support/lock.hpp"
#include "support/openc2.hpp"
#include "testutil/fuzzenv.hpp"
#include "tpvars/getmvxvr.hpp"
#include "tpvars/strtable.hpp"
#include "tpvars/varinfo.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/litran.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

// 2026-01-01 00:00:00.300 UTC: every input runs in the same second.
constexpr int64_t kStartMs = 1767225600300;

mvx::plat::ManualClock& run_clock() {
    static mvx::plat::ManualClock c;
    return c;
}

// The names of the work zone, which the inputs leave as they are.
std::vector<std::string>& zone_files() {
    static std::vector<std::string> names;
    return names;
}

void set_up() {
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    mvx::fuzzing::use_scratch_environment();
    mvx::plat::make_directory(scratch.path("tmp"));
    if (!mvx::make_ncpost_zone(scratch.path(""), scratch.path("tmp"))) std::abort();
    for (const std::string& name : mvx::plat::list_directory(scratch.path("")))
        if (name != "." && name != "..") zone_files().push_back(name);
    run_clock().drives_wall = true;
    mvx::plat::set_manual_clock(&run_clock());
}

void reset_modules() {
    mvx::report::reset_geninfo();
    mvx::report::reset_calc();
    mvx::report::reset_hpgl();
    mvx::tpvars::reset_varinfo();
    mvx::tpvars::reset_getmvxvr();
    mvx::tpvars::reset_strtable();
    mvx::reset_journal_mem();
    mvx::reset_journal();
    mvx::reset_zoneinfo();
    mvx::reset_fileinfo();
    mvx::reset_zonedir();
    mvx::reset_basesurf();
    mvx::reset_partbox();
    mvx::reset_reperes();
    mvx::reset_transfrm();
    mvx::reset_openc2();
    mvx::reset_fbfile();
    mvx::reset_lock();
    mvx::fio::reset_fortran_units();
    const int32_t on = 1, off = 0;
    mvx::report::geninfo_set_silent(on);
    mvx::report::geninfo_set_outside_commands(off);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    mvx::fuzzing::clear_inputs(zone_files());
    run_clock().now_ms = kStartMs;
    reset_modules();
    const std::string path = mvx::fuzzing::Scratch::get().put("fuzz.tpl", data, size);
    // The run's temporary file, its lock and the PostScript report are
    // made in the current directory: the scratch directory while the
    // template runs, the fuzzer's own directory again afterwards.
    const std::string home = mvx::plat::current_directory();
    if (!mvx::plat::change_directory(mvx::fuzzing::Scratch::get().path(""))) std::abort();
    std::vector<char> buffer(1 << 16);
    mvx::report::geninfo_file_to_buffer(path.c_str(), nullptr, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (!mvx::plat::change_directory(home)) std::abort();
    reset_modules();
    return 0;
}
