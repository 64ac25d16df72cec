// Reads whatever bytes it is given as the machine definition
// $TMP/machine.dat, the way a run does, under three settings of the
// journal's options (record 37 options 1, 6 and 7, record 38, a tilted
// axis); after a definition that reads, converts its lengths for both
// output units and replaces the variables of every line it kept, as the
// NC files' line groups and templates take them. A damaged definition
// must end in the run's stop (here a throw, caught below), never in a read
// outside a buffer or a loop that does not end.
#include <cstdint>

#include "ncpost/limach.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "testutil/fuzzenv.hpp"

namespace {

namespace pp = mvx::ncpost;

struct Setting {
    int32_t option1, option6, option7, tilted;
    float split_limit;
    int32_t split_limit_ok;
};

constexpr Setting kSettings[] = {
    {0, 0, 0, 0, 0.0f, 1},
    {0, 1, 1, 1, 2500.0f, 1},
    {1, 2, 1, 0, 0.0f, 0},
};

void read_definition(const Setting& s) {
    pp::reset_ncpost_state();
    pp::load_pptexte();
    pp::InfOption& inf = pp::infoption();
    inf.option[0] = s.option1;
    inf.option[5] = s.option6;
    inf.option[6] = s.option7;
    inf.split_limit = s.split_limit;
    inf.split_limit_ok = s.split_limit_ok;
    pp::pprun().tilted = s.tilted;
    pp::limach();
    for (int32_t unit : {1, 2}) pp::adjust_machine_units(unit);
    pp::output_unit_option();
    const pp::PpMach& m = pp::ppmach();
    for (int32_t k = 0; k < m.line_count && k < pp::kMachineLines; ++k) {
        pp::substituted(m.lines[static_cast<size_t>(k)]);
        pp::substituted_for_name(m.lines[static_cast<size_t>(k)]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment("fr", 170), true);
    (void)ready;
    mvx::fuzzing::Scratch::get().put("machine.dat", data, size);
    for (const Setting& s : kSettings) {
        try {
            read_definition(s);
        } catch (const mvx::fuzzing::Stopped&) {
        }
        mvx::fio::reset_fortran_units();
    }
    pp::reset_ncpost_state();
    return 0;
}
