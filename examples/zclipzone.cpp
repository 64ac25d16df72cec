/*
 * Builds a small work zone in three steps that run in order and stop at the first failure: the
 * parameter set, the point file, then the part database. The environment variables are set before
 * any of them, because the later steps find their directories through MVXZONE and MVXTMPDIR. The
 * numbers of the steps belong together: the part's highest corner is at 10 and the parameters add
 * 3.5, which gives the limit of 13.5 that the path is laid around.
 */
#include "examples/zclipzone.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/fixedtext.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/outildat.hpp"
#include "workzone/outilres.hpp"

namespace mvx {

namespace {

// The point file name outil7.res is spelled out in write_points, so a change of this number has to
// be made there as well.
constexpr int32_t kToolPath = 7;

bool write_parameters() {
    std::vector<float> p(kParCount, 0.0f);
    std::vector<char> texts(static_cast<size_t>(kParCount) * kParTextLength, ' ');
    p[0] = 1.0f;                          // a parameter set is there
    p[1] = static_cast<float>(kToolPath);  // the tool path
    p[2] = 2.0f;                          // P(3), P(18), P(20): 3.5 in all
    p[17] = 1.0f;
    p[19] = 0.5f;
    const ftext_array t{texts.data(), kParTextLength};
    write_par(0, p.data(), t);
    // p[0] was set to 1 above and is handed over by pointer, so a zero here can only have been
    // stored by write_par.
    return p[0] != 0.0f;
}

bool write_points() {
    struct Point {
        float x, y, z;
        int32_t code;
    };
    // The limit is 13.5: the path rises through it, passes a marker above
    // it, comes down, and touches it from below (13.49 counts as above).
    const Point points[] = {
        {0, 0, 5, 1},   {10, 0, 10, 1}, {20, 0, 15, 1}, {30, 0, 20, 2},       {99999, 99999, 99999, 5},
        {40, 0, 16, 2}, {50, 0, 12, 1}, {60, 0, 8, 1},  {70, 0, 13.49f, 3}, {80, 0, 6, 1},
    };
    const int32_t unit = 20;
    crfres(unit, ctext("$MVXZONE/outil7.res"), 0, 12.5f);
    for (const Point& q : points) ecores(unit, q.x, q.y, q.z, q.code);
    return fio::close(unit) == fio::kOk;
}

bool write_database() {
    // Files of an earlier run are removed before the bases are opened.
    for (const char* f : {"basepart.bas", "basevisu.bas", "baseface.bas"})
        plat::remove_file(plat::env_get("MVXZONE").value_or(".") + "/" + f);
    set_base_mode(3);
    int32_t iret = 0;
    open_basepart(iret);
    // The first nonzero iret skips all further steps, while the closing and the return to base
    // mode 1 below still take place.
    if (iret == 0) open_basevisu(iret);
    if (iret == 0) open_baseface(iret);
    int32_t n = 0;
    if (iret == 0) add_entity(1, n, iret);
    if (iret == 0) set_entity_state(n, 1, iret);
    if (iret == 0) start_visu_list(n, iret);
    if (iret == 0) {
        const std::array<std::array<float, 3>, 4> corners = {{{0, 0, 0}, {100, 0, 10}, {100, 50, 10}, {0, 50, 5}}};
        for (const auto& c : corners) append_visu_point(c[0], c[1], c[2]);
        // Both lists get an end mark; the face list consists of nothing else.
        append_visu_point(kListEnd, 100000, 100000);
        append_face_point(kListEnd, 100000, 100000);
        save_visu_count();
        save_face_count();
    }
    close_bases();
    set_base_mode(1);
    return iret == 0;
}

}  // namespace

bool make_zclip_zone(const std::string& zone, const std::string& tmp) {
    if (!plat::env_set("MVXZONE", zone) || !plat::env_set("MVXTMPDIR", tmp)) return false;
    return write_parameters() && write_points() && write_database();
}

}  // namespace mvx
