/*
 * Joins two points of a move through the end points of known sections. lire_diffz fills a table
 * with the first and last point of each section, which must run from high to low z. relier_points
 * and relier_extremites cut out the height band of the move, look for the nearest table point and
 * walk from it through the table, collecting a list that runs from the highest point down.
 * placer_solutions then merges up to two computed points into such a list, and ecrire_points and
 * ecrire_jonction write one out in either direction.
 */
#include "curvetrack/zsection.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "curvetrack/distance.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "curvetrack/wholefile.hpp"
#include "platform/fortran.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

constexpr float kCleared = 99999.0f;
constexpr int32_t kZSections = 250000;

// Entries and ends are numbered from 1, so 0 must not be passed: it would wrap to a huge index.
size_t ji(int32_t j) { return static_cast<size_t>(j - 1); }
size_t ei(int32_t e) { return static_cast<size_t>(e - 1); }

// Only x is overwritten. The z stays, so the bisection in recherche_z still finds its heights in
// order after points are cleared.
void clear_point(ZSectionTable& t, int32_t j, int32_t e) { t.entries[ji(j)][ei(e)] = kCleared; }

bool key_outside(const IntervalleCle& k, const Point& e) {
    if (k.key == 0) return false;
    const float v = k.key == 1 ? e.x : e.y;
    return v < k.lo || v > k.hi;
}

// The scan of one end from the band's top: calls `visit` for every point
// of the band that is not cleared (x below `cleared_from`) and lies in the
// key range, until the first point below the band.
template <class Visit>
void scan_band(const ZSectionTable& t, int32_t e, const BandeZ& b, const IntervalleCle& k, float cleared_from,
               Visit visit) {
    for (int32_t j = recherche_z(t, b.zmax); j <= t.count; ++j) {
        const Point pe = point_z(t, j, e);
        if (pe.x >= cleared_from || key_outside(k, pe)) continue;
        if (pe.z > b.zmax) continue;
        // Ending here relies on z falling through the table; points above the band are merely
        // passed over, since the search may start a little early.
        if (pe.z < b.zmin) return;
        visit(j, pe);
    }
}

void effacer_sections(const Point& p, const Point& q, ZSectionTable& t, const BandeZ& b, const IntervalleCle& k) {
    for (int32_t e = 1; e <= 2; ++e) {
        scan_band(t, e, b, k, 99998.0f, [&](int32_t j, const Point& pe) {
            // Clearing during the scan is harmless, because the visitor gets a copy of the point
            // and the scan moves on.
            if (distance_segment(p, q, pe) < 0.01f) clear_point(t, j, e);
        });
    }
}

struct Start {
    int32_t j = 0;
    int32_t e = 0;
    int32_t sens = -1;
};

bool chercher_section(const Point& p, const Point& q, const ZSectionTable& t, const BandeZ& b,
                      const IntervalleCle& k, Start& s) {
    // Starting from the squared radius means a point must lie within it to be taken at all. The
    // strict comparison keeps the first of equal candidates, and end 1 is scanned before end 2.
    float best = b.r2;
    Point found;
    for (int32_t e = 1; e <= 2; ++e) {
        scan_band(t, e, b, k, 99998.0f, [&](int32_t j, const Point& pe) {
            const float d = distance_corde(p, q, pe);
            if (d < best) {
                best = d;
                s.j = j;
                s.e = e;
                found = pe;
            }
        });
    }
    if (s.j == 0) return false;
    if (p.z == q.z) {
        s.sens = -1;
    } else {
        const bool near_p = distance2_xy(found, p) <= distance2_xy(found, q);
        const bool p_high = p.z > q.z;
        // The table falls in z, so +1 walks down. A start near the higher end walks down, one near
        // the lower end walks up. With P at 10, Q at 0 and a start nearer Q, the test compares
        // false with true and gives -1.
        s.sens = near_p == p_high ? 1 : -1;
    }
    return true;
}

// The walk from the start point along its end; with TAKE, the points
// collected are cleared in it.
void walk(const ZSectionTable& t, const Start& s, const BandeZ& b, const IntervalleCle& k, JoinList& list,
          ZSectionTable* take, const char* routine) {
    list.push_back(point_z(t, s.j, s.e));
    if (take) clear_point(*take, s.j, s.e);
    // The walk stays on the end where the start was found.
    for (int32_t j = s.j + s.sens; j >= 1 && j <= t.count; j += s.sens) {
        const Point pe = point_z(t, j, s.e);
        if (pe.x >= 99999.0f || key_outside(k, pe)) continue;
        if (pe.z > b.zmax) continue;
        if (pe.z < b.zmin) break;
        // Measured from the last point taken, not from the previous entry, so a far point is
        // skipped without breaking the chain.
        if (!test_jonction(list.back(), pe, b.r2)) continue;
        // Tested before the push, so a list of exactly kJoinPoints is accepted.
        if (static_cast<int32_t>(list.size()) >= kJoinPoints)
            trterr(100, ctext(std::string("procedure ") + routine + " variable liste"));
        list.push_back(pe);
        if (take) clear_point(*take, j, s.e);
    }
    // A walk upwards collected the points from low to high; callers expect them from the highest
    // down.
    if (s.sens == -1) inverser_points(list);
}

// A list range written in the direction DIR (+1 or -1) of its rule;
// nothing when an end lies outside 1..count or the range runs the other
// way, so that no point is written past the list or twice.
void append_range(std::vector<Point>& out, const JoinList& list, int32_t a, int32_t b, int32_t dir) {
    const int32_t n = static_cast<int32_t>(list.size());
    if (a < 1 || b < 1 || a > n || b > n || (b - a) * dir < 0) return;
    for (int32_t i = a;; i += dir) {
        out.push_back(list[static_cast<size_t>(i - 1)]);
        if (i == b) break;
    }
}

}  // namespace

Point point_z(const ZSectionTable& t, int32_t j, int32_t e) {
    const auto& r = t.entries[ji(j)];
    // An entry holds x1, x2, y1, y2, z1, z2, so the coordinates of one end are two places apart.
    return Point{r[ei(e)], r[2 + ei(e)], r[4 + ei(e)]};
}

BandeZ bande_z(const Point& p, const Point& q, float radius) {
    BandeZ b;
    b.zmin = std::min(p.z, q.z);
    b.zmax = std::max(p.z, q.z);
    b.r2 = radius * radius;
    // At equal heights P counts as the high end and Q as the low one.
    b.haut = q.z > p.z ? q : p;
    b.bas = q.z > p.z ? p : q;
    return b;
}

// Groups 1 and 2 limit x, groups 3 and 4 limit y, to the extent of the move. Other groups leave
// the key unset, and key_outside then lets every point pass.
IntervalleCle intervalle_cle(const Point& p, const Point& q, int32_t group) {
    IntervalleCle k;
    if (group == 1 || group == 2) {
        k.key = 1;
        k.lo = std::min(p.x, q.x);
        k.hi = std::max(p.x, q.x);
    } else if (group == 3 || group == 4) {
        k.key = 2;
        k.lo = std::min(p.y, q.y);
        k.hi = std::max(p.y, q.y);
    }
    return k;
}

// Bisects on the z of the first ends and returns one entry before the lower bound, at least 1. For
// heights 9, 7, 5, 3, 1 and z = 4, the bounds close to 3 and 4 and the result is 2. The number of
// passes is fixed at half the count, so the loop ends even when the bounds no longer move.
int32_t recherche_z(const ZSectionTable& t, float z) {
    int32_t lo = 1, hi = t.count;
    for (int32_t step = 0; step < t.count / 2; ++step) {
        const int32_t m = (lo + hi) / 2;
        if (z > point_z(t, m, 1).z) {
            hi = m;
        } else {
            lo = m;
        }
    }
    return std::max(lo - 1, 1);
}

// The result is a squared distance in the plane, from the nearer end of the move, although the
// projection that decides whether the point counts is made in space. A point that projects outside
// the move gets 9999.
float distance_corde(const Point& p, const Point& q, const Point& e) {
    const float l = distance2_3d(p, q);
    // Such a short move (under 0.1, as l is squared) gives no usable direction, and dividing by l
    // could divide by zero.
    if (l < 0.01f) return distance2_xy(q, e);
    const Point pq = vecteur(p, q);
    const float t = (pq.x * (e.x - p.x) + pq.y * (e.y - p.y) + pq.z * (e.z - p.z)) / l;
    if (t > 0.0f && t < 1.0f) return std::min(distance2_xy(p, e), distance2_xy(q, e));
    return 9999.0f;
}

bool test_jonction(const Point& last, const Point& e, float r2) { return distance2_xy(last, e) < r2; }

// Counts the leading points that are not lower than A, which is the position after which A
// belongs. The list must run downwards: for heights 8, 6, 4 and A at 5 the result is 2.
int32_t rang_z(const Point& a, const JoinList& list) {
    int32_t k = 0;
    for (const Point& p : list) {
        if (p.z < a.z) break;
        ++k;
    }
    return k;
}

void inverser_points(JoinList& list) { std::reverse(list.begin(), list.end()); }

void relier_points(const Point& p, const Point& q, ZSectionTable& table, JoinList& list, float radius, int32_t group) {
    list.clear();
    if (table.count == 0) return;
    const BandeZ b = bande_z(p, q, radius);
    const IntervalleCle k = intervalle_cle(p, q, group);
    // A nearly level move has no chain of heights to follow; it only clears the table points lying
    // on it, and the list stays empty.
    if (std::fabs(p.z - q.z) <= 0.5f) {
        effacer_sections(p, q, table, b, k);
        return;
    }
    Start s;
    if (chercher_section(p, q, table, b, k, s)) walk(table, s, b, k, list, &table, "relier_points");
}

void relier_extremites(const Point& p, const Point& q, const ZSectionTable& table, JoinList& list, float radius,
                       int32_t group) {
    list.clear();
    if (table.count == 0) return;
    // Written as a negation so that a height that is not a number also returns here.
    if (!(std::fabs(p.z - q.z) > 0.5f)) return;
    const BandeZ b = bande_z(p, q, radius);
    const IntervalleCle k = intervalle_cle(p, q, group);
    Start s;
    if (chercher_section(p, q, table, b, k, s)) walk(table, s, b, k, list, nullptr, "relier_extremites");
}

void lire_diffz(ZSectionTable& table) {
    table.entries.clear();
    table.count = 0;
    const RepPara& rp = rep_para();
    const std::string& name = rp.fichiers[18];
    int32_t unit = freeunit();
    int32_t st = 0;
    ouvrir_binaire(unit, ctext(name), 1, st);
    // A file that cannot be opened leaves the table empty without an error.
    if (st != 0) return;
    float h1 = 0.0f, h2 = 0.0f;
    if (fio::read_unformatted(unit, h1, h2) == fio::kOk) {
        std::vector<Point> sec(10000);
        int32_t end = 0;
        while (end == 0) {
            int32_t n = 0;
            SectionRead r = lire_section(unit, sec, n, end);
            // A section cut short would give a wrong last point, so a full buffer stops the run.
            if (r == SectionRead::full) trterr(100, "procedure section variable sec");
            // Checked after the read and apart from the end flag, because the last section may
            // arrive together with that flag.
            if (n == 0) break;
            if (table.count >= kZSections) trterr(100, "procedure section variable sec");
            const Point& a = at(PointArray(sec), 1);
            const Point& b = at(PointArray(sec), n);
            table.entries.push_back({a.x, b.x, a.y, b.y, a.z, b.z});
            ++table.count;
        }
    }
    fio::close(unit);
}

// Positions count from 1 and both are included; a first above the last writes backwards. A 0
// writes nothing, which is how an empty list passes through ecrire_jonction.
void ecrire_points(WholeFile& out, const JoinList& list, int32_t first, int32_t last) {
    if (first == 0 || last == 0) return;
    const int32_t n = static_cast<int32_t>(list.size());
    if (first > n || last > n) return;
    const int32_t s = first > last ? -1 : 1;
    for (int32_t i = first;; i += s) {
        out.write(list[static_cast<size_t>(i - 1)]);
        if (i == last) break;
    }
}

std::vector<Point> placer_solutions(const JoinList& list, const std::vector<Point>& sol, bool falling) {
    std::vector<Point> out;
    const int32_t c = static_cast<int32_t>(list.size());
    if (sol.size() == 1) {
        const int32_t k1 = rang_z(sol[0], list);
        if (falling) {
            append_range(out, list, 1, k1, 1);
            out.push_back(sol[0]);
            append_range(out, list, k1 + 1, c, 1);
        } else {
            append_range(out, list, c, k1 + 1, -1);
            out.push_back(sol[0]);
            append_range(out, list, k1, 1, -1);
        }
    } else if (sol.size() == 2) {
        const int32_t k1 = rang_z(sol[0], list);
        // Holding k2 at k1 or above keeps the three ranges from overlapping. Solutions at 5 and
        // then 7 in the list 8, 6, 4 give k1 = 2 and k2 = 2 instead of 1, so the middle range 3..2
        // is empty and 6 is not written twice.
        const int32_t k2 = std::max(k1, rang_z(sol[1], list));
        if (falling) {
            append_range(out, list, 1, k1, 1);
            out.push_back(sol[0]);
            append_range(out, list, k1 + 1, k2, 1);
            out.push_back(sol[1]);
            append_range(out, list, k2 + 1, c, 1);
        } else {
            append_range(out, list, c, k2 + 1, -1);
            out.push_back(sol[1]);
            append_range(out, list, k2, k1 + 1, -1);
            out.push_back(sol[0]);
            append_range(out, list, k1, 1, -1);
        }
    } else if (falling) {
        append_range(out, list, 1, c, 1);
    } else {
        append_range(out, list, c, 1, -1);
    }
    return out;
}

void ecrire_jonction(WholeFile& out, const JoinList& list, bool falling) {
    const int32_t c = static_cast<int32_t>(list.size());
    if (falling) {
        ecrire_points(out, list, 1, c);
    } else {
        ecrire_points(out, list, c, 1);
    }
}

}  // namespace mvx::ct
