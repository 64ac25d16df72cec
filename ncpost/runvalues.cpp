/*
 * Derives the program name, the tilt flag and the working heights of a run from arguments and the
 * shared records. The height functions cut their sums to whole numbers through integer_part and
 * read pptec(), so that record must be filled before them. start_planes also divides by
 * pprun().zone_scale, which must be set and not 0.
 */
#include "ncpost/runvalues.hpp"

#include <cmath>
#include <string>

#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "support/charfuns.hpp"

namespace mvx::ncpost {

namespace {

// The integer part of a height; a value outside the 32-bit range has no
// integer part here and stops the run.
float integer_part(double v) {
    // The test is negated so that a NaN, which fails each comparison, stops the run too instead of
    // reaching the cast.
    if (!(std::fabs(v) < 2147483647.0)) fatal_message("Height out of range: " + std::to_string(v), 1);
    // The cast cuts toward zero: 37.6 gives 37 and -0.5 gives 0.
    return static_cast<float>(static_cast<int32_t>(v));
}

}  // namespace

void program_name(ctext project, int32_t found) {
    fchar<40>& name = ppfich().program_name;
    const std::string whole = project.str();
    if (found <= 0 || whole.find_first_not_of(' ') == std::string::npos) {
        name = fchar<40>("  ");
        return;
    }
    if (whole.size() > 8) {
        name = fchar<40>(whole);
        return;
    }
    fchar<10> words[1];
    int32_t count = 0;
    splitw(project, 1, words, count);
    std::string word = words[0].str();
    if (word.size() == 1) word = "0" + word;
    name = fchar<40>(word);
}

int32_t tool_axis_tilted(float axis_z) {
    float z = axis_z * pprun().zone_scale;
    // Rounding noise must not count as a tilt: 0.99995 is taken as 1, while -1 stays tilted.
    if (std::fabs(z - 1.0f) <= 0.0001f) z = 1.0f;
    pprun().tilted = z != 1.0f ? 1 : 0;
    return pprun().tilted;
}

void untilted_safety_height(float box_top) {
    PpTec& t = pptec();
    const double p11 = t.stock_thickness < 0.0f ? 0.0 : t.stock_thickness;
    t.safety_height = integer_part(static_cast<double>(t.corner_radius) + p11 + t.retract_distance + box_top + 2.0);
}

void tilted_safety_height(float z) {
    PpTec& t = pptec();
    t.safety_height = integer_part(static_cast<double>(t.retract_distance) + z + 2.0);
}

void start_planes(float box_top, float z0, float& minimum_plane, float& clearance) {
    const PpTec& t = pptec();
    const InfOption& inf = infoption();
    const double scale = pprun().zone_scale;
    const double z_shift = ppmach().z_origin == 1 ? t.corner_radius / scale : 0.0;
    // The shift comes off after the cut, so the plane can keep a fraction. With scale 1, box top
    // 20.6, corner radius 2.5, retract 10 and z_origin 1, 35.1 becomes 35, then 32.5.
    minimum_plane =
        static_cast<float>(integer_part(box_top + (static_cast<double>(t.corner_radius) + t.retract_distance + 2.0) / scale) - z_shift);
    clearance = -99999.0f;
    if (inf.option[0] == 1) {
        if (ppadd().has(82)) {
            minimum_plane = -99999.0f;
            console_line("option #82 no control on zminimum plan ");
        }
        if (inf.option[3] == 1)
            clearance = z0;
        else
            clearance = static_cast<float>(
                integer_part(static_cast<double>(box_top) + z0 + (static_cast<double>(t.corner_radius) + 2.0) / scale) -
                z_shift);
    }
    // Without option 1 the clearance is still -99999 here and takes the minimum plane.
    if (clearance < minimum_plane) clearance = minimum_plane;
}

}  // namespace mvx::ncpost
