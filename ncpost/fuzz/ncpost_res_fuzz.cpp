// Reads whatever bytes it is given as the point file outil1.res of the
// work zone through the post-processor's reader, under the settings that
// change what it does with a point: none; the #65 filter in both modes
// with the #81 factors, #70 and the drilling and Z-origin settings; event
// splits and texts with journal option 8. Each position handed out is
// taken to output coordinates and formatted as line 5 of the definition
// would write it, in a few formats. A damaged file must end in the run's
// stop (here a throw, caught below) or at its end, never in a read outside
// a buffer, a conversion out of range or a loop that does not end.
#include <cstdint>

#include "ncpost/ncblock.hpp"
#include "ncpost/numfmt.hpp"
#include "ncpost/points.hpp"
#include "ncpost/ppstate.hpp"
#include "platform/fortran.hpp"
#include "testutil/fuzzenv.hpp"

namespace {

namespace pp = mvx::ncpost;

void set_options(int setting) {
    pp::reset_ncpost_state();
    pp::load_pptexte();
    pp::PpTec& t = pp::pptec();
    t.feed23 = 300;
    t.feed24 = 600;
    t.feed25 = 900;
    t.safety_height = 50.0f;
    t.corner_radius = 2.0f;
    pp::PpAdd& a = pp::ppadd();
    pp::PpMach& m = pp::ppmach();
    if (setting == 1) {
        a.present[65] = a.present[70] = a.present[81] = 1;
        a.filter_tolerance = 0.5f;
        a.filter_mode = 0;
        a.code1001_feed = 1;
        a.point_factors = {2.0f, -1.0f, 0.5f};
        m.z_origin = 1;
        t.insertion_group = 1;
    } else if (setting == 2) {
        a.present[65] = 1;
        a.filter_tolerance = 0.01f;
        a.filter_mode = 1;
        m.event_split = 1;
        m.event_text_mode = 1;
        pp::infoption().option[7] = 1;
    }
}

// Every point of the file, each taken to the machine and formatted.
void read_all(int setting) {
    set_options(setting);
    pp::open_point_file(1);
    const pp::NumberFormat formats[] = {{1, 1, 3, 0, 0, 0, 1}, {3, 1000, 0, 1, 1, 0, 1}, {4, 10, -4, 0, 0, 1, 9}};
    for (int32_t end = 0; !end;) {
        float x = 0, y = 0, z = 0;
        int32_t feed = 0, new_pass = 0, engagement = 0;
        pp::next_point(x, y, z, feed, new_pass, engagement, end);
        if (end) break;
        float ox = 0, oy = 0, oz = 0;
        pp::to_machine_point(x, y, z, ox, oy, oz);
        for (const pp::NumberFormat& f : formats)
            for (float v : {ox, oy, oz}) pp::format_number(v, f);
        pp::format_feed(feed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment("fr", 170), true);
    (void)ready;
    mvx::fuzzing::Scratch::get().put("outil1.res", data, size);
    for (int setting = 0; setting < 3; ++setting) {
        try {
            read_all(setting);
        } catch (const mvx::fuzzing::Stopped&) {
        }
        mvx::fio::reset_fortran_units();
    }
    pp::reset_ncpost_state();
    return 0;
}
