/*
 * Follows curves through four groups of points, stepping from point to point within a group and
 * changing to a crossing group when the current one offers no continuation. suivre_courbes loads
 * the groups, marks their points available, withdraws isolated ones, runs the Tracker and writes
 * the leftovers. The Tracker grows a curve in two pieces, one from the start point through its
 * partner and one the other way. The availability flags in the shared groups carry the state
 * between these steps: a point with 0 is out of use for later searches. Marking comes after
 * loading and before withdrawal, since it sets the flags to 1.
 */
#include "curvetrack/courbe.hpp"

#include <cmath>
#include <string>

#include "curvetrack/elicour.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "curvetrack/wholefile.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

// Stands for a distance not yet found. It is compared with squared distances, so a point 32 units
// away (1024) is refused even when it is the only one.
constexpr float kNone = 999.0f;
// Reaching this limit or the next one ends the scan, so points further along the key are not
// looked at.
constexpr int32_t kMaxCandidates = 10;
constexpr int32_t kMaxSolutions = 5;

int32_t key_of_group(int32_t g) {
    int32_t k = 1;
    type_groupe(g, k);
    return k;
}
// The coordinate a group is scanned by; across gives the other one. With key 1, along is x and
// across is y.
float along(const Point& p, int32_t key) { return key == 1 ? p.x : p.y; }
float across(const Point& p, int32_t key) { return key == 1 ? p.y : p.x; }
// Groups are numbered from 1, their arrays from 0.
size_t gi(int32_t g) { return static_cast<size_t>(g - 1); }

// A crossing point found between two successive curve points: its index, and in d1 its squared xy
// distance from the first of them, by which two solutions are put in order.
struct Solution {
    int32_t index = 0;
    float d1 = 0.0f;
};

// Holds the curve in progress. C is the last point reached and B the one before it, so the
// direction from B to C steers the next step. S and Q are the start point and its partner, kept so
// that the second piece can leave from S in the opposite direction.
class Tracker {
public:
    Tracker(ZSectionTable& table, WholeFile& out)
        : g_(point_groups()), rp_(rep_para()), table_(table), out_(out) {
        const float r = rp_.r;
        // With r = 2, tol_ is 0.2, a_ is 2.02, a_band_ is about 2 because the factor undoes the
        // 1.01, and cross_limit_ is 0.12. The last is a squared distance, about 0.35 in length.
        tol_ = 0.1f * r;
        a_ = 1.01f * r;
        a_band_ = a_ * 0.990099f;
        cross_limit_ = 3.0f * tol_ * tol_;
    }

    // Each full turn writes one curve as two pieces, each closed by its own end record, until no
    // start is found. chercher_depart scans again from group 1 every time, because end_of_piece
    // may have freed a point that lies before the last start.
    void run() {
        for (;;) {
            plat::stop_if_signalled();
            raz_candidats();
            attribute_ = 1.0f;
            if (!chercher_depart()) return;
            // The forward piece, then the backward piece from S.
            steps();
            end_of_piece();
            first_piece_ = false;
            avail(j_) = 0;
            repartir_depart();
            steps();
            end_of_piece();
        }
    }

private:
    Point& pt(int32_t i) { return at(g_.array(), i); }
    uint8_t& avail(int32_t i) { return g_.available[static_cast<size_t>(i - 1)]; }
    int32_t first(int32_t g) const { return g_.first[gi(g)]; }
    int32_t last(int32_t g) const { return g_.last[gi(g)]; }

    void raz_candidats() {
        candidate_.fill(0);
        bound_.fill(kNone);
        nsol_ = 0;
    }

    // ------------------------------------------------------- the start

    bool chercher_depart() {
        // Takes the first available point that has a partner, passes test_unicite and, with
        // z-sections, has a height difference the join points fill. A refused point gets its flag
        // back, so that a curve may still pass through it. Nothing is written until the last test
        // is passed, because that test can still refuse the start.
        for (int32_t g = 1; g <= 4; ++g) {
            for (int32_t j = first(g); j <= last(g); ++j) {
                if (avail(j) == 0) continue;
                const Point p = pt(j);
                s_ = p;
                g_cur_ = g;
                g_start_ = g;
                j_ = j;
                avail(j) = 0;
                int32_t partner = chercher_partenaire(g, j, p);
                if (partner == 0) {
                    avail(j) = 1;
                    continue;
                }
                q_ = pt(partner);
                current_ = partner;
                if (!test_unicite(g, p)) {
                    avail(j) = 1;
                    continue;
                }
                // These calls fill sol_, nsol_ and joined_, which the height test and
                // ecrire_solutions read afterwards.
                int32_t h = groupe_croise(g, p, q_);
                attribute_ = signe_courbe(g, p, q_);
                crossings(g, h, p, q_);
                join(p, q_, a_, g);
                if (table_.count != 0) {
                    // A start across a height the z-sections do not fill.
                    const int32_t d = static_cast<int32_t>(2.0f * std::fabs(p.z - q_.z));
                    if (d > 3 && d - static_cast<int32_t>(joined_.size()) > 3) {
                        avail(j) = 1;
                        continue;
                    }
                }
                out_.write(p);
                ecrire_solutions(p, q_);
                out_.write(q_);
                avail(partner) = 0;
                b_ = p;
                c_ = q_;
                first_piece_ = true;
                return true;
            }
        }
        return false;
    }

    // Returns the nearest available point of the same group in xy, within a_ on both axes, or 0.
    // The scan goes upward from j and stops at the first key beyond the window, which relies on
    // ascending keys. Points with nearly the same key, p itself included, are passed over.
    int32_t chercher_partenaire(int32_t g, int32_t j, const Point& p) {
        const int32_t key = key_of_group(g);
        float best = kNone;
        int32_t found = 0;
        for (int32_t i = j; i <= last(g); ++i) {
            const Point& c = pt(i);
            if (along(c, key) > along(p, key) + a_) break;
            if (avail(i) == 0) continue;
            if (across(c, key) < across(p, key) - a_ || across(c, key) > across(p, key) + a_) continue;
            if (std::fabs(along(c, key) - along(p, key)) < 0.01f) continue;
            float d = dist2_xy(c, p);
            if (d < best) {
                best = d;
                found = i;
            }
        }
        return found;
    }

    // Accepts a start when at most one available point of the other direction's two groups lies in
    // a cell beside p: one a_band_ forward along the key, and one band of that width across it.
    bool test_unicite(int32_t g, const Point& p) {
        // The reference is the first point of the other direction's first
        // group, 0 when that group is empty.
        const bool xgroup = g <= 2;
        const int32_t ref_group = xgroup ? 3 : 1;
        const int32_t ref_index = xgroup ? first(3) : 1;
        float ref = 0.0f;
        if (last(ref_group) >= first(ref_group)) ref = xgroup ? pt(ref_index).y : pt(ref_index).x;
        const float v = xgroup ? p.y : p.x;
        const float w = xgroup ? p.x : p.y;
        // Number of the band, counted from the reference. With a_band_ = 1, ref = 0 and v = 2.5, k
        // is 2 and the band runs from 1.999 to 3.001; the small margins keep points on its border
        // inside.
        float k = std::trunc((v - ref) / a_band_);
        if (k <= 0.0f) k -= 1.0f;
        const float lo = k * a_band_ + ref - 0.001f;
        const float hi = lo + a_band_ + 0.002f;
        const float wlo = w - 0.001f, whi = w + a_band_ + 0.001f;
        int32_t count = 0;
        for (int32_t h : xgroup ? std::array<int32_t, 2>{3, 4} : std::array<int32_t, 2>{1, 2}) {
            for (int32_t i = first(h); i <= last(h); ++i) {
                if (avail(i) == 0) continue;
                const Point& c = pt(i);
                const float cv = xgroup ? c.y : c.x;
                const float cw = xgroup ? c.x : c.y;
                if (cv >= lo && cv <= hi && cw >= wlo && cw <= whi) ++count;
            }
        }
        return count <= 1;
    }

    // --------------------------------------------------- the directions

    int32_t groupe_croise(int32_t g, const Point& p, const Point& q) const {
        // The points are first put in ascending key order, so the answer depends on the slope and
        // not on the direction of travel. With r = 1 (tol_ = 0.1), group 1 and the points (0, 0)
        // and (1, 0.5), y rises by more than tol_ and the result is 4. A change within tol_ gives
        // 0, no crossing group.
        if (g <= 2) {
            const Point& a = q.x < p.x ? q : p;
            const Point& b = q.x < p.x ? p : q;
            if (b.y + tol_ < a.y) return g == 1 ? 3 : 4;
            if (a.y + tol_ < b.y) return g == 1 ? 4 : 3;
            return 0;
        }
        const Point& a = q.y < p.y ? q : p;
        const Point& b = q.y < p.y ? p : q;
        if (b.x + tol_ < a.x) return g == 3 ? 1 : 2;
        if (a.x + tol_ < b.x) return g == 3 ? 2 : 1;
        return 0;
    }

    // The sign tells the direction of travel along the key: groups 1 and 4 give +1 towards smaller
    // values, groups 2 and 3 towards larger ones.
    static float signe_courbe(int32_t g, const Point& p, const Point& q) {
        switch (g) {
        case 1: return q.x <= p.x ? 1.0f : -1.0f;
        case 2: return q.x > p.x ? 1.0f : -1.0f;
        case 3: return q.y > p.y ? 1.0f : -1.0f;
        default: return q.y <= p.y ? 1.0f : -1.0f;
        }
    }

    static std::array<int32_t, 2> groupes_opposes(int32_t g) {
        return g <= 2 ? std::array<int32_t, 2>{3, 4} : std::array<int32_t, 2>{1, 2};
    }

    static float dist2_xy(const Point& a, const Point& b) {
        float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }

    // --------------------------------------------------- the crossings

    void crossings(int32_t g, int32_t h, const Point& p, const Point& q) {
        // With a crossing group known, its points are kept for ecrire_solutions. Without one, the
        // points found between p and q in both opposite groups are taken out of use and none is
        // written.
        if (h != 0) {
            chercher_croisements(h, p, q);
            if (nsol_ > 2) fio::write_list(fio::kConsoleOutput, "nbsol > 2 ????");
        } else {
            effacer_croisements(g, p, q);
        }
    }

    // Collects in sol_ the available points of group h inside the box of p and q widened by tol_.
    // A point almost on p or q in xy is withdrawn instead, since it would nearly repeat a vertex
    // of the curve. nsol_ restarts from 0 on every call, so the solutions of one group must be
    // used before the next group is searched.
    void chercher_croisements(int32_t h, const Point& p, const Point& q) {
        nsol_ = 0;
        const float xmin = std::min(p.x, q.x) - tol_, xmax = std::max(p.x, q.x) + tol_;
        const float ymin = std::min(p.y, q.y) - tol_, ymax = std::max(p.y, q.y) + tol_;
        const float zmin = std::min(p.z, q.z) - tol_, zmax = std::max(p.z, q.z) + tol_;
        const int32_t key = key_of_group(h);
        const float klo = key == 1 ? xmin : ymin, khi = key == 1 ? xmax : ymax;
        for (int32_t i = recherche_groupe(h, klo); i <= last(h); ++i) {
            const Point& c = pt(i);
            if (along(c, key) > khi) break;
            if (avail(i) == 0) continue;
            if (c.x < xmin || c.x > xmax || c.y < ymin || c.y > ymax || c.z < zmin || c.z > zmax) continue;
            const float d1 = dist2_xy(c, p), d2 = dist2_xy(c, q);
            if (d1 < cross_limit_ || d2 < cross_limit_) {
                avail(i) = 0;
                continue;
            }
            if (nsol_ >= kMaxSolutions) break;
            sol_[static_cast<size_t>(nsol_++)] = Solution{i, d1};
        }
    }

    void effacer_croisements(int32_t g, const Point& p, const Point& q) {
        for (int32_t h : groupes_opposes(g)) {
            chercher_croisements(h, p, q);
            for (int32_t s = 0; s < nsol_; ++s) avail(sol_[static_cast<size_t>(s)].index) = 0;
        }
        nsol_ = 0;
    }

    // The solutions, A (the nearer to P) first, with the join list around
    // them by height.
    void ecrire_solutions(const Point& p, const Point& q) {
        std::vector<Point> sols;
        // Three or more solutions match neither case: sols stays empty, their points remain
        // available and the join list is placed without them.
        if (nsol_ == 1) {
            avail(sol_[0].index) = 0;
            sols.push_back(pt(sol_[0].index));
        } else if (nsol_ == 2) {
            const Solution& a = sol_[0].d1 < sol_[1].d1 ? sol_[0] : sol_[1];
            const Solution& b = sol_[0].d1 < sol_[1].d1 ? sol_[1] : sol_[0];
            avail(a.index) = 0;
            avail(b.index) = 0;
            sols = {pt(a.index), pt(b.index)};
        }
        for (const Point& w : placer_solutions(joined_, sols, q.z < p.z)) out_.write(w);
    }

    void join(const Point& p, const Point& q, float radius, int32_t g) {
        relier_points(p, q, table_, joined_, radius, g);
    }

    // --------------------------------------------------- the candidates

    static bool test_virage(const Point& b, const Point& c, const Point& p) {
        // The cosine of the turn at C must be at least 0.5, a turn of 60 degrees or less. From B
        // (0, 0) and C (1, 0), the point (2, 1) gives 0.71 and passes, while (1, 1) gives 0 and
        // fails. A zero length has no direction and is refused before the division.
        const float ux = c.x - b.x, uy = c.y - b.y, wx = p.x - c.x, wy = p.y - c.y;
        const float lu = std::sqrt(ux * ux + uy * uy), lw = std::sqrt(wx * wx + wy * wy);
        if (lu == 0.0f || lw == 0.0f) return false;
        return (ux * wx + uy * wy) / (lu * lw) >= 0.5f;
    }

    // The chosen candidate of group g (0 for none).
    int32_t chercher_candidat(int32_t g, const Point& b, const Point& c, float limit) {
        // Gathers available points on both sides of C, 1.9 a_ along the key and 1.3 a_ across it,
        // and leaves the choice to choisir_candidat. It is the turn test, not the window, that
        // keeps the curve from doubling back.
        const int32_t key = key_of_group(g);
        const float lo = along(c, key) - 1.9f * a_, hi = along(c, key) + 1.9f * a_;
        const float alo = across(c, key) - 1.3f * a_, ahi = across(c, key) + 1.3f * a_;
        std::array<int32_t, kMaxCandidates> list{};
        int32_t n = 0;
        for (int32_t i = recherche_groupe(g, lo); i <= last(g); ++i) {
            const Point& p = pt(i);
            if (along(p, key) > hi) break;
            if (avail(i) == 0) continue;
            if (along(p, key) < lo || across(p, key) < alo || across(p, key) > ahi) continue;
            const float d = dist2_xy(p, c);
            // Within a group, steps passes cross_limit_, which withdraws the close neighbours of
            // C. For a change of group it passes 1e-8, so that just points practically on C are
            // withdrawn.
            if (d < limit) {
                avail(i) = 0;
                continue;
            }
            if (!(d < bound_[gi(g)]) || !test_virage(b, c, p)) continue;
            if (n == kMaxCandidates) break;
            list[static_cast<size_t>(n++)] = i;
        }
        return choisir_candidat(g, c, list, n);
    }

    // Picks the smallest squared distance in three dimensions, whereas the candidates were
    // gathered by distance in xy.
    int32_t choisir_candidat(int32_t g, const Point& c, const std::array<int32_t, kMaxCandidates>& list, int32_t n) {
        const int32_t key = key_of_group(g);
        float best = bound_[gi(g)];
        int32_t chosen = 0;
        for (int32_t k = 0; k < n; ++k) {
            const Point& p = pt(list[static_cast<size_t>(k)]);
            if (std::fabs(along(p, key) - along(c, key)) < 0.01f) continue;
            const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
            const float d = dx * dx + dy * dy + dz * dz;
            if (d < best) {
                best = d;
                chosen = list[static_cast<size_t>(k)];
            }
        }
        // The height test applies to the winner alone: if it is more than 5 away in z the result
        // is 0, even when another candidate would pass.
        if (chosen != 0 && std::fabs(c.z - pt(chosen).z) > 5.0f) chosen = 0;
        candidate_[gi(g)] = chosen;
        return chosen;
    }

    // ------------------------------------------------------- the steps

    void steps() {
        // Extends the piece until neither the current group nor the crossing group has a
        // continuation. Each turn either returns or sets one available point to 0, and nothing
        // called here sets a flag back to 1, so the loop ends.
        for (;;) {
            rp_.iflag = 1;
            raz_candidats();
            int32_t d = chercher_candidat(g_cur_, b_, c_, cross_limit_);
            if (d != 0) {
                const Point next = pt(d);
                // The segment runs from the present C to the new point, so its crossings and join
                // points must be found and written before B and C move on.
                const int32_t h = groupe_croise(g_cur_, c_, next);
                crossings(g_cur_, h, c_, next);
                join(c_, next, rp_.r, g_cur_);
                ecrire_solutions(c_, next);
                b_ = c_;
                c_ = next;
                current_ = d;
                out_.write(c_);
                avail(d) = 0;
                continue;
            }
            // The group has no continuation. The slope of the last segment tells which group of
            // the other direction the curve enters; a segment with almost no change across the key
            // gives 0 and ends the piece.
            const int32_t h = groupe_croise(g_cur_, b_, c_);
            if (h == 0) return;
            int32_t e = chercher_candidat(h, b_, c_, 1e-8f);
            if (e == 0) return;
            b_ = c_;
            g_cur_ = h;
            c_ = pt(e);
            current_ = e;
            // B and C have already moved, so the join runs from the old end to the new point. No
            // crossing search is made for this segment.
            join(b_, c_, rp_.r, g_cur_);
            ecrire_jonction(out_, joined_, c_.z < b_.z);
            out_.write(c_);
            avail(e) = 0;
        }
    }

    void end_of_piece() {
        // The last point of the piece is freed, so that another curve can use it, unless the point
        // before it is S.
        if (std::fabs(s_.x - b_.x) + std::fabs(s_.y - b_.y) + std::fabs(s_.z - b_.z) > 0.0001f) avail(current_) = 1;
        out_.write(99999.0f, 99999.0f, attribute_);
    }

    void repartir_depart() {
        // Sets B to the partner and C to the start, as if the curve had just come from Q to S, so
        // the turn test leads the steps away from the first piece. S opens this piece too, and the
        // sign is reversed with the direction.
        b_ = q_;
        c_ = s_;
        out_.write(s_);
        g_cur_ = g_start_;
        current_ = j_;
        attribute_ = -attribute_;
    }

    PointGroups& g_;
    RepPara& rp_;
    ZSectionTable& table_;
    WholeFile& out_;
    float tol_ = 0.0f, a_ = 0.0f, a_band_ = 0.0f, cross_limit_ = 0.0f;

    Point s_, b_, c_, q_;
    // j_ is the index of S and current_ that of C. They are kept because the flags go by index,
    // while the points above are copies.
    int32_t g_cur_ = 1, g_start_ = 1, j_ = 0, current_ = 0;
    float attribute_ = 1.0f;
    bool first_piece_ = true;
    std::array<int32_t, 4> candidate_{};
    std::array<float, 4> bound_{};
    std::array<Solution, kMaxSolutions> sol_{};
    int32_t nsol_ = 0;
    JoinList joined_;
};

// The level shown is niveau - 1, the number that also goes into the curve file's name.
void ecrire_niveau(const ZSectionTable& table) {
    const PointGroups& g = point_groups();
    static const fio::Format kLevel("(a,i4,a,5i7)");
    fio::write(fio::kConsoleOutput, kLevel, std::string_view("  NIV: "), rep_para().niveau - 1,
               std::string_view("     X1 X2 Y1 Y2 Z "), g.last[0] - g.first[0], g.last[1] - g.first[1],
               g.last[2] - g.first[2], g.last[3] - g.first[3], table.count);
}

// Writes the points still available once tracking is over. Those withdrawn as isolated or as lying
// beside a curve have flag 0 and do not appear.
void ecrire_residu() {
    const RepPara& rp = rep_para();
    PointGroups& g = point_groups();
    WholeFile out(rp.fichiers[12], fio::Form::Unformatted);
    out.write(2.0f, 0.0f);
    int32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
        for (int32_t i = g.first[k]; i <= g.last[k]; ++i) {
            if (g.available[static_cast<size_t>(i - 1)] == 0) continue;
            out.write(at(g.array(), i));
            ++n;
        }
    }
    out.close();
    if (rp.dbug) fio::write_list(fio::kConsoleOutput, "nombre de points non utilises: ", n);
}

}  // namespace

int32_t recherche_groupe(int32_t g, float value) {
    PointGroups& pg = point_groups();
    return recherche_bornee(pg.array(), pg.first[gi(g)], pg.last[gi(g)], key_of_group(g), value);
}

std::array<int32_t, 5> ordre_groupes(int32_t value) {
    // For 7, n is 2 and the order is 2, 3, 4, 1, 2. For 5 the remainder 0 becomes 1 and the order
    // is 1, 2, 3, 4, 1; a negative remainder is treated the same way.
    int32_t n = value % 5;
    if (n <= 0) n = 1;
    std::array<int32_t, 5> o{};
    for (int32_t k = 0; k < 4; ++k) o[static_cast<size_t>(k)] = (n - 1 + k) % 4 + 1;
    o[4] = n;
    return o;
}

void trier_groupes() {
    PointGroups& g = point_groups();
    for (int32_t k = 1; k <= 4; ++k) {
        // last arrives one past the end of the group and becomes inclusive here, so a second call
        // would cut a point off each group. lecture_b sets an inclusive last itself and must not
        // be followed by this function.
        g.last[gi(k)] -= 1;
        f3sort(g.array(), g.first[gi(k)], g.last[gi(k)], key_of_group(k));
    }
}

// Fills each group from its own border file, starting at the group's first index. A file that does
// not open leaves an empty group, last = first - 1, which the scanning loops pass over. The points
// keep the order of the file, and the scans that stop early need that order to be ascending in the
// group's key.
void lecture_b() {
    const RepPara& rp = rep_para();
    PointGroups& g = point_groups();
    for (int32_t k = 1; k <= 4; ++k) {
        const std::string& name = rp.fichiers[static_cast<size_t>(12 + k)];
        // The highest index the group may use: the one before the next group's base, or the end of
        // the store for group 4. It is tested before a point is stored, so a long file cannot run
        // into the next group.
        const int32_t top = k <= 3 ? kGroupBases[static_cast<size_t>(k)] - 1 : kGroupPoints;
        int32_t n = g.first[gi(k)];
        int32_t unit = freeunit();
        int32_t st = 0;
        ouvrir_binaire(unit, ctext(name), 1, st);
        if (st == 0) {
            for (;;) {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                if (fio::read_unformatted(unit, x, y, z) != fio::kOk) break;
                if (n > top) trterr(100, "procedure lecture_b variable seg");
                at(g.array(), n) = Point{x, y, z};
                ++n;
            }
            fio::close(unit);
        }
        g.last[gi(k)] = n - 1;
    }
}

void marquer_groupes() {
    set_identification("@(#)courbe\t1.2 4/3/98 MOLVEX \"");
    PointGroups& g = point_groups();
    for (size_t k = 0; k < 4; ++k) {
        for (int32_t i = g.first[k]; i <= g.last[k]; ++i) g.available[static_cast<size_t>(i - 1)] = 1;
    }
}

// Looks for a neighbour within r + 0.02 along the key, 3 r across it and a squared distance below
// 10 r * r. With r = 1, a point 1 along and 2 across gives 5 and counts. Neighbours count whether
// available or not, so withdrawing one point does not change the verdict on the next.
int32_t eliminer_isoles(int32_t g) {
    PointGroups& pg = point_groups();
    const float r = rep_para().r;
    const int32_t key = key_of_group(g);
    const float reach = r + 0.02f, wide = 3.0f * r, limit = r * r + (3.0f * r) * (3.0f * r);
    const int32_t lo = pg.first[gi(g)], hi = pg.last[gi(g)];
    PointArray pts = pg.array();
    auto neighbour = [&](const Point& p, const Point& c) {
        // This also rules out the point itself, with which both scans begin.
        if (std::fabs(along(c, key) - along(p, key)) < 0.01f) return false;
        if (across(c, key) < across(p, key) - wide || across(c, key) > across(p, key) + wide) return false;
        const float dx = c.x - p.x, dy = c.y - p.y;
        return dx * dx + dy * dy < limit;
    };
    int32_t dropped = 0;
    for (int32_t i = lo; i <= hi; ++i) {
        const Point p = at(pts, i);
        bool found = false;
        for (int32_t k = i; k <= hi && along(at(pts, k), key) <= along(p, key) + reach; ++k) {
            if (neighbour(p, at(pts, k))) {
                found = true;
                break;
            }
        }
        for (int32_t k = i; !found && k >= lo && along(at(pts, k), key) >= along(p, key) - reach; --k) {
            if (neighbour(p, at(pts, k))) found = true;
        }
        if (!found) {
            pg.available[static_cast<size_t>(i - 1)] = 0;
            ++dropped;
        }
    }
    if (rep_para().dbug) fio::write_list(fio::kConsoleOutput, "points elimines: ", dropped);
    return dropped;
}

void suivre_courbes(ZSectionTable& table, std::string& path) {
    set_identification("@(#)courbe9\t1.4 4/28/98 MOLVEX  \"");
    RepPara& rp = rep_para();
    rp.iflag = 0;
    trtini(0);
    if (rp.dbug && !rp.bord) fio::write_list(fio::kConsoleOutput, "bord ", 0, 0, 0, 0);
    path = nom_fichier_courbe(ctext(rp.tmpdir), "c", rp.niveau - 1, " ");
    WholeFile curves(path, fio::Form::Unformatted);
    curves.write(0.0f, 0.0f);
    // Both ways must leave an inclusive index range per group, in key order: the border files are
    // taken as they stand, the groups already in memory are sorted.
    if (rp.bord) {
        lecture_b();
    } else {
        trier_groupes();
    }
    marquer_groupes();
    for (int32_t g = 1; g <= 4; ++g) eliminer_isoles(g);
    ecrire_niveau(table);
    Tracker(table, curves).run();
    curves.close();
    ecrire_residu();
    trtend(0);
}

}  // namespace mvx::ct
