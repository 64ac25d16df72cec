// Reads whatever bytes it is given as a tool path's parameter file, the
// ways the system reads one: the work zone's reader on a named file and as
// the current tool path's $TMP/outil.par (converted to internal units),
// each written back and read again; then the tool-path variable layer's
// parameter file into a tool path, written back in inches at scale 2 and
// read again. A damaged file must end in the readers' failure (P(1) = 0,
// error 7), never in a read outside a buffer, a conversion out of range or
// a loop that does not end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fortran.hpp"
#include "support/chtexg.hpp"
#include "support/fixedtext.hpp"
#include "support/openc2.hpp"
#include "testutil/fuzzenv.hpp"
#include "tpvars/toolpath.hpp"
#include "workzone/liunite.hpp"
#include "workzone/outildat.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

struct Parameters {
    std::vector<float> p = std::vector<float>(mvx::kParCount, 0.0f);
    std::vector<char> area = std::vector<char>(static_cast<size_t>(mvx::kParCount * mvx::kParTextLength), ' ');
    mvx::ftext_array texts() { return {area.data(), mvx::kParTextLength}; }
};

void through_the_work_zone(const std::string& input, const std::string& copy) {
    Parameters a;
    mvx::read_par_named(mvx::ctext(input), a.p.data(), a.texts());
    mvx::write_par_named(mvx::ctext(copy), a.p.data(), a.texts());
    Parameters b;
    mvx::read_par_named(mvx::ctext(copy), b.p.data(), b.texts());

    Parameters c;
    mvx::read_current_par(c.p.data(), c.texts());
    mvx::write_current_par(c.p.data(), c.texts());
    mvx::read_current_par(c.p.data(), c.texts());
}

void through_the_tool_path(const std::string& input, const std::string& copy, const std::string& dir) {
    mvx::tpvars::Toolpath tp;
    tp.ReadParameterFile(input, nullptr);
    std::string failing;
    tp.WriteParameterFile(copy, &dir, 13, 2, 2.0f, nullptr, &failing);
    mvx::tpvars::Toolpath again;
    again.ReadParameterFile(copy, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    mvx::fuzzing::clear_inputs();
    const std::string input = scratch.put("outil12.par", data, size);
    scratch.put("outil.par", data, size);
    through_the_work_zone(input, scratch.path("copy.par"));
    through_the_tool_path(input, scratch.path("outil13.par"), scratch.path(""));
    mvx::reset_openc2();
    mvx::fio::reset_fortran_units();
    mvx::reset_zoneinfo();
    mvx::reset_liunite();
    return 0;
}
