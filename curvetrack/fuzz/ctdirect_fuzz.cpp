// Takes whatever bytes it is given as the cell index that the tracker
// leaves in $TMP for the stages that follow it: the pieces between the
// lines "--file--" are, in order, the typed direct files recx.res and
// recy.res ("3R"), basex.res and basey.res ("5I"), bcarx.rec and
// bcary.rec ("1I"), carreaux.rec and carreauy.rec ("2I"), then the text
// files decoupe.dat and matrice.dat, last the curve file of the level
// before, c0, and the residual points residu.tmp. It reads them as those
// stages do: the direct files opened, the cell matrix rebuilt from them,
// the pieces of every cell of the grid read back, the cells along a
// polyline marked with their neighbours, then the previous level's curves
// cut into windows (plain and smoothed) with the cells they pass through
// marked, and the residual points. Damaged files must end in the run's stop
// (here a throw, caught below), never in a read outside a buffer, a
// conversion out of range or a loop that does not end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curvetrack/carreau.hpp"
#include "curvetrack/decoupe.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/rpcourbe.hpp"
#include "curvetrack/run.hpp"
#include "platform/fortran.hpp"
#include "support/fbunit.hpp"
#include "support/trterror.hpp"
#include "testutil/fuzzenv.hpp"

namespace {

namespace ct = mvx::ct;

constexpr const char* kFiles[] = {"recx.res",     "recy.res",     "basex.res",   "basey.res",
                                  "bcarx.rec",    "bcary.rec",    "carreaux.rec", "carreauy.rec",
                                  "decoupe.dat",  "matrice.dat",  "c0",           "residu.tmp"};
constexpr std::string_view kSeparator = "--file--\n";
// The target's own walks over the grid stop here.
constexpr int32_t kGridWalk = 40;
constexpr int32_t kCellWalk = 200;

void put_files(const uint8_t* data, size_t size) {
    mvx::fuzzing::Scratch::get().put_pieces(data, size, kFiles, kSeparator);
}

void read_index() {
    ct::init_par();
    ct::ouvrir_fichiers_carreaux();
    ct::relire_carreaux();
    const ct::BclCar& b = ct::bcl_car();
    const ct::CellIndex& c = ct::cell_index();
    for (int32_t d = 1; d <= 2; ++d)
        for (int32_t n = 1; n <= c.ncar[static_cast<size_t>(d - 1)] && n <= kCellWalk; ++n) {
            int32_t i = 0, j = 0;
            ct::recherche_carreau_indice(d, n, i, j);
        }
    std::vector<ct::Point> pts(ct::kSectionPoints);
    for (int32_t i = 1; i <= std::min(b.nx, kGridWalk); ++i)
        for (int32_t j = 1; j <= std::min(b.ny, kGridWalk); ++j) {
            ct::CellPair pair{0, 0};
            int32_t state = 0;
            ct::lire_matrice(i, j, pair, state);
            if (state != 1) continue;
            int32_t count = 0;
            for (int32_t d = 1; d <= 2; ++d) ct::lire_carreau(d, pair, pts, count);
        }
    // A polyline across the first cells, with a point of each cell found.
    const float c1 = b.cote * 1.5f, c3 = b.cote * 3.5f;
    const ct::Point line[] = {{b.x0 + c1, b.y0 + c1, 0.0f}, {b.x0 + c3, b.y0 + c1, 0.0f}, {b.x0 + c3, b.y0 + c3, 0.0f}};
    for (const ct::Point& p : line) {
        int32_t i = 0, j = 0;
        ct::carreau_du_point(p, i, j);
    }
    ct::marquer_carreaux(line, 3);

    // The level before this one is level 1, whose curves are c0.
    ct::rep_para().niveau = 2;
    static ct::PreviousCurves previous;
    for (bool smooth : {false, true}) {
        float zmin = 0, zmax = 0;
        ct::gros_out(previous, zmin, zmax, smooth);
    }
}

void reset_modules() {
    ct::reset_curvetrack();
    mvx::reset_trterror();
    mvx::reset_fbfile();
    mvx::fio::reset_fortran_units();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    mvx::fuzzing::clear_inputs();
    mvx::fuzzing::Scratch::get().put("opt01", reinterpret_cast<const uint8_t*>("2.5\r\n"), 5);
    put_files(data, size);
    reset_modules();
    try {
        read_index();
    } catch (const mvx::fuzzing::Stopped&) {
    }
    reset_modules();
    return 0;
}
