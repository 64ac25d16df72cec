/*
 * Fills the shared point groups and looks points up in the border files. charger_point2 appends to
 * one process-wide PointGroups object, so init_groupes has to put the ranges back before a new
 * filling. lire_bords joins two border files into one BorderPoints; point_existe then searches the
 * part of one file, with recherche_bornee skipping the points too low to match. Both searches need
 * that part sorted ascending on the direction's coordinate.
 */
#include "curvetrack/groups.hpp"

#include <cmath>
#include <memory>

#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "platform/fortran.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

std::unique_ptr<PointGroups>& holder() {
    static std::unique_ptr<PointGroups> g;
    return g;
}

// Reads a border file whole into `out`; false when it is absent.
bool read_border_file(const std::string& path, std::vector<Point>& out) {
    int32_t unit = freeunit();
    int32_t st = 0;
    ouvrir_binaire(unit, ctext(path), 1, st);
    if (st != 0) return false;
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int ios = fio::read_unformatted(unit, x, y, z);
        if (ios == fio::kEnd) break;
        if (ios != fio::kOk) arret_fichier(unit, path, ios);
        out.push_back(Point{x, y, z});
    }
    fio::close(unit);
    return true;
}

}  // namespace

// Built at the first call after start or reset; a reference kept across reset_point_groups
// dangles.
PointGroups& point_groups() {
    if (!holder()) holder() = std::make_unique<PointGroups>();
    return *holder();
}

void reset_point_groups() { holder().reset(); }

// Moves the ranges only: the points and their availability bytes keep their old contents.
void init_groupes() {
    PointGroups& g = point_groups();
    g.first = kGroupBases;
    g.last = kGroupBases;
}

void charger_point2(int32_t g, const Point& p) {
    PointGroups& pg = point_groups();
    int32_t n = pg.last[static_cast<size_t>(g - 1)];
    // Groups 1 to 3 stop before the next base: group 2 starts at 250000 and is full once its next
    // free index is 500000. Group 4 may still use index 1000000.
    bool full = g <= 3 ? n >= 250000 * g : n > kGroupPoints;
    if (full) trterr(100, "subroutine charger_point2 var seg");
    at(pg.array(), n) = p;
    pg.last[static_cast<size_t>(g - 1)] = n + 1;
}

BorderPoints lire_bords(int32_t d) {
    const RepPara& rp = rep_para();
    BorderPoints b;
    const std::string* names = d == 1 ? &rp.fichiers[13] : &rp.fichiers[15];
    for (int32_t f = 0; f < 2; ++f) {
        size_t before = b.points.size();
        read_border_file(names[f], b.points);
        for (size_t i = before; i < b.points.size(); ++i) {
            float v = coord(b.points[i], d);
            b.minimum[static_cast<size_t>(f)] = std::min(b.minimum[static_cast<size_t>(f)], v);
            b.maximum[static_cast<size_t>(f)] = std::max(b.maximum[static_cast<size_t>(f)], v);
        }
        // Files of 3 and 2 points give start = 1, 4, 6; an absent file repeats the previous value,
        // an empty part.
        b.start[static_cast<size_t>(f) + 1] = static_cast<int32_t>(b.points.size()) + 1;
    }
    return b;
}

int32_t point_existe(const Point& p, const BorderPoints& b, int32_t e, int32_t d) {
    size_t f = static_cast<size_t>(e - 1);
    float v = coord(p, d);
    if (v + 0.02f < b.minimum[f] - 0.02f || v - 0.02f > b.maximum[f] + 0.02f) return 0;
    int32_t first = b.start[f], last = b.start[f + 1] - 1;
    ConstPointArray pts(b.points);
    for (int32_t i = recherche_bornee(pts, first, last, d, v - 0.02f); i <= last; ++i) {
        const Point& q = at(pts, i);
        // The keys ascend, so no later point can match.
        if (coord(q, d) > v + 0.02f) break;
        if (std::fabs(q.x - p.x) < 0.02f && std::fabs(q.y - p.y) < 0.02f && std::fabs(q.z - p.z) < 0.02f) return 1;
    }
    return 0;
}

int32_t recherche_bornee(ConstPointArray pts, int32_t first, int32_t last, int32_t key, float value) {
    // An empty range, or one outside the array, has nothing to bisect.
    if (last < first || !range_in_array(pts, first, last)) return first;
    int32_t lo = first, hi = last, m = first;
    int64_t steps = (static_cast<int64_t>(first) + last) / 2;
    for (int64_t s = 0; s < steps; ++s) {
        m = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
        if (value > coord(at(pts, m), key)) {
            lo = m;
        } else {
            hi = m;
        }
        if (hi - lo < 2) break;
    }
    // One step back, since m may be the first key >= value or lie past it. Keys 10, 20 .. 80 and
    // value 45: m goes 4, 6, 5 and the result is 4.
    int32_t r = m <= 1 ? m : m - 1;
    if (r < 1) r = 1;
    // A short range can put m - 1 before the range: the scan would read
    // the slots before it.
    return r < first ? first : r;
}

}  // namespace mvx::ct
