/*
 * Joins separately traced curves into longer chains and writes them back over the file they came
 * from. chainer_courbes first loads the whole file into a CurveStore, thinning each curve to one
 * polyline, then marks the curves available, and tri builds the chains. tri takes the next
 * available curve as a seed, extends it through chercher_suite from its far end and then from its
 * start, and hands the list of index pairs to ChainWriter. The available flags are the shared
 * state: a curve is cleared when it is taken, so it enters one chain only and the search ends.
 */
#include "curvetrack/chainage.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "curvetrack/distance.hpp"
#include "curvetrack/elicour.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "curvetrack/wholefile.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "support/trterror.hpp"

namespace mvx::ct {

namespace {

// Compared with a squared distance, so it stands for a gap of about 0.0003.
constexpr float kSame3d = 0.0000001f;

// Curve numbers and list positions count from 1, while the vectors count from 0.
size_t ci(int32_t k) { return static_cast<size_t>(k - 1); }

// Point indices of a piece's two ends in the order the chain walks it; near > far means the stored
// points are taken backwards.
struct Pair {
    int32_t near = 0;
    int32_t far = 0;
};

[[noreturn]] void damaged(int32_t unit, const std::string& path) { arret_fichier(unit, path, fio::kDamagedFile); }

// Writes one chain: the pieces of the second growth (from its last back
// to the mark, far to near), then those of the first growth in order;
// the joins between the pieces of a growth and before the closing point.
class ChainWriter {
public:
    ChainWriter(const CurveStore& s, ZSectionTable& t, float limit, float radius, WholeFile& out)
        : s_(s), t_(t), limit_(limit), radius_(radius), out_(out) {}

    // With 5 entries and mark 4, the pieces go out as 5, 4 (each reversed), then 1, 2, 3. If the
    // second growth found nothing, mark is size + 1 and the first loop does not run.
    void write(const std::vector<Pair>& list, int32_t mark) {
        const Point a = s_.pt(list.front().near);
        float orient = 1.0f;
        if (mark != 0) {
            bool joined = false;
            for (int32_t k = static_cast<int32_t>(list.size()); k >= mark; --k) {
                const Pair& q = list[ci(k)];
                piece(q.far, q.near, joined, orient);
            }
        }
        const int32_t end = mark == 0 ? static_cast<int32_t>(list.size()) : mark - 1;
        // Reset, so no join is computed where the second growth meets the first.
        bool joined = false;
        for (int32_t k = 1; k <= end; ++k) piece(list[ci(k)].near, list[ci(k)].far, joined, orient);
        float dxy = 0.0f, d3 = 0.0f;
        distances_carre(last_, a, dxy, d3);
        // For a marked chain tri has already found this gap to be at least limit_, so the closing
        // join is only made for unmarked chains. When the end already coincides with the start,
        // the point is not repeated.
        if (dxy < limit_ && d3 > kSame3d) {
            join(last_, a);
            out_.write(a);
        }
        // orient was overwritten by each piece, so the separator carries the turn of the last one
        // written.
        out_.write(kSeparator, kSeparator, orient);
    }

private:
    void piece(int32_t from, int32_t to, bool& joined, float& orient) {
        if (joined) join(last_, s_.pt(from));
        joined = true;
        out_.check(ecrire_section(out_.unit(), s_.points, from, to));
        orient = orientation_morceau(from, to, s_.points);
        last_ = s_.pt(to);
    }
    // The last argument to ecrire_jonction is true when the join goes down in z.
    void join(const Point& p, const Point& q) {
        relier_points(p, q, t_, list_, radius_, 0);
        ecrire_jonction(out_, list_, q.z < p.z);
    }

    const CurveStore& s_;
    ZSectionTable& t_;
    float limit_;
    float radius_;
    WholeFile& out_;
    Point last_;
    JoinList list_;
};

}  // namespace

// Both results are squared, so callers must compare them with squared limits.
void distances_carre(const Point& p, const Point& q, float& dxy, float& d3) {
    dxy = distance2_xy(p, q);
    d3 = distance2_3d(p, q);
}

// Sign of the z component of the cross product of the two steps: (0,0), (1,0), (1,1) gives 1.
// Aligned points give -1.
float sens_virage(const Point& p1, const Point& p2, const Point& p3) {
    const float z = (p2.x - p1.x) * (p3.y - p2.y) - (p2.y - p1.y) * (p3.x - p2.x);
    return z > 0.0f ? 1.0f : -1.0f;
}

// Judges the piece by its first three points in walking order. Pieces of three points or fewer
// count as 1.
float orientation_morceau(int32_t first, int32_t last, ConstPointArray p) {
    if (std::abs(last - first) <= 2) return 1.0f;
    int32_t s = 1;
    sens_parcours(first, last, s);
    return sens_virage(at(p, first), at(p, first + s), at(p, first + 2 * s));
}

// Reads one curve as two runs of points: 1..n up to the first separator, whose z holds the
// attribute, and n+1..m up to the second. Separators before the first point are skipped. On a
// normal end of file m is 0, which lecture takes as its stop.
bool lire_courbe(int32_t unit, PointArray raw, int32_t& n, int32_t& m, int32_t& eof, int32_t& attribute) {
    int32_t c = 1;
    bool first_end = true;
    n = 0;
    m = 0;
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const int ios = fio::read_unformatted(unit, x, y, z);
        if (ios != fio::kOk) {
            eof = 1;
            m = c - 1;
            // Only the end of the file between two curves is a normal end.
            return ios == fio::kEnd && c == 1 && first_end;
        }
        if (x > 99998.0f) {
            if (c == 1) continue;
            if (first_end) {
                n = c - 1;
                trunc_int32(z, attribute);
                first_end = false;
                continue;
            }
            m = c - 1;
            return true;
        }
        if (!in_array(raw, c)) trterr(100, "procedure section variable sec");
        at(raw, c) = Point{x, y, z};
        ++c;
    }
}

void lecture(CurveStore& store, const std::string& path) {
    const RepPara& rp = rep_para();
    PointArray raw = point_groups().array();
    std::vector<Point> buffer(kThinningPoints);
    const int32_t unit = freeunit();
    int32_t st = 0;
    ouvrir_binaire(unit, ctext(path), 1, st);
    if (st != 0) damaged(unit, path);
    float h1 = 0.0f, h2 = 0.0f;
    if (fio::read_unformatted(unit, h1, h2) != fio::kOk) damaged(unit, path);
    store.header = h1;
    int32_t k = 1, next = 1, eof = 0;
    while (eof == 0) {
        int32_t n = 0, m = 0, attribute = 0;
        if (!lire_courbe(unit, raw, n, m, eof, attribute)) damaged(unit, path);
        if (m == 0) break;
        // Backward piece from its far end, then the forward piece; each
        // append is bounded by the thinning buffer.
        int32_t count = 0;
        bool fits = true;
        // With n = 40 and m = 65 the points are taken as 65..41, then 1..40, giving one continuous
        // polyline. A run of a single point is left out.
        if (m > n + 1) fits = eliminer_points(raw, m, n + 1, -1, rp.dmax, 20, buffer, count);
        if (fits && n != 1) fits = eliminer_points(raw, 1, n, 1, rp.dmax, 20, buffer, count);
        if (fits) {
            int32_t w = 1;
            // raw can be overwritten here because the curve is now held in buffer; count restarts
            // at 0 so the second thinning fills buffer from its beginning.
            fits = count == 0 || copier_section(buffer, 1, count, raw, w);
            const int32_t joined = count;
            count = 0;
            if (fits && joined > 0) fits = eliminer_points(raw, 1, joined, 1, 0.005f, rp.nmax, buffer, count);
        }
        if (!fits) trterr(100, "procedure lecture variable c");
        if (k > kStoreCurves) trterr(100, "procedure lecture variable debut");
        if (next + count > kStorePoints) trterr(100, "procedure lecture variable cont");
        // A curve whose pieces hold only its start point leaves no
        // polyline to chain.
        if (count == 0) continue;
        store.first[ci(k)] = next;
        copier_section(buffer, 1, count, store.array(), next);
        store.last[ci(k)] = next - 1;
        store.attribute[ci(k)] = attribute;
        ++k;
    }
    store.count = k - 1;
    if (rp.dbug) {
        fio::write_list(fio::kConsoleOutput, "points: ", store.count > 0 ? store.last[ci(store.count)] : 0);
        fio::write_list(fio::kConsoleOutput, "sections:", store.count);
    }
    fio::close(unit);
}

// Must run between lecture and tri, since lecture sets no flags and tri skips curves whose flag is
// 0.
void liberer_courbes(CurveStore& store) {
    for (int32_t k = 1; k <= store.count; ++k) store.available[ci(k)] = 1;
}

// Finds the available curve end that best continues from b, keeping the nearest in plan and the
// nearest in space separately. Returns false when no end is within limit or when the chain's start
// a is nearer than both. On success the curve is taken, and near and far give its walking
// direction.
bool chercher_suite(const Point& b, CurveStore& s, float limit, int32_t& near, int32_t& far,
                    const ZSectionTable& table, float r, const Point& a) {
    float best_xy = 99999.0f, best_3d = 99999.0f;
    int32_t curve_xy = 0, curve_3d = 0;
    Pair xy, d3;
    for (int32_t k = 1; k <= s.count; ++k) {
        if (s.available[ci(k)] == 0) continue;
        const std::pair<int32_t, int32_t> ends[2] = {{s.first[ci(k)], s.last[ci(k)]},
                                                     {s.last[ci(k)], s.first[ci(k)]}};
        // Each end is tried as the entry point e, with the opposite end o as the exit.
        for (const auto& [e, o] : ends) {
            float dxy = 0.0f, dd = 0.0f;
            distances_carre(s.pt(e), b, dxy, dd);
            // The plan distance filters both candidates, so an end close in space is also within
            // limit in plan.
            if (!(dxy < limit)) continue;
            if (dxy < best_xy) {
                best_xy = dxy;
                curve_xy = k;
                xy = Pair{e, o};
            }
            if (dd < best_3d) {
                best_3d = dd;
                curve_3d = k;
                d3 = Pair{e, o};
            }
        }
    }
    if (curve_xy == 0 && curve_3d == 0) return false;
    float axy = 0.0f, a3 = 0.0f;
    distances_carre(a, b, axy, a3);
    if (axy < best_xy && a3 < best_3d) return false;
    int32_t chosen = 0;
    Pair pick;
    if (curve_xy == 0 || curve_3d == 0) {
        // Only one of the two distances found an end.
        chosen = curve_xy != 0 ? curve_xy : curve_3d;
        pick = curve_xy != 0 ? xy : d3;
    } else if (curve_xy == curve_3d) {
        chosen = curve_xy;
        pick = xy;
        // The coinciding point is not repeated (a one-point curve has no
        // other point to start from).
        if (best_3d < 0.00001f && pick.near != pick.far) pick.near += pick.far > pick.near ? 1 : -1;
    } else {
        JoinList list;
        // Two different curves compete: the one nearest in plan wins if a join to it can be built
        // from the section table, otherwise the one nearest in space is taken.
        relier_extremites(b, s.pt(xy.near), table, list, r, 0);
        if (!list.empty()) {
            chosen = curve_xy;
            pick = xy;
        } else {
            chosen = curve_3d;
            pick = d3;
        }
    }
    s.available[ci(chosen)] = 0;
    near = pick.near;
    far = pick.far;
    return true;
}

void tri(CurveStore& s, ZSectionTable& table, const std::string& path) {
    const RepPara& rp = rep_para();
    const float r = rp.r;
    // Squared limit: with r = 0.1 it is 0.05, so ends up to about 0.22 apart in plan can be
    // chained.
    const float limit = 5.0f * r * r;
    WholeFile out(path, fio::Form::Unformatted);
    out.write(s.header, 0.0f, 0.0f);
    out.write(kSeparator, kSeparator, kSeparator);
    int32_t closed = 0, open = 0;
    ChainWriter writer(s, table, limit, 2.0f * r, out);
    std::vector<Pair> list;
    for (int32_t i = 1; i <= s.count; ++i) {
        plat::stop_if_signalled();
        if (s.available[ci(i)] == 0) continue;
        int32_t mark = 0;
        // Attribute 1 walks the seed in stored order, other values walk it backwards.
        Pair p = s.attribute[ci(i)] == 1 ? Pair{s.first[ci(i)], s.last[ci(i)]} : Pair{s.last[ci(i)], s.first[ci(i)]};
        s.available[ci(i)] = 0;
        list.assign(1, p);
        const Point a = s.pt(p.near);
        Point b = s.pt(p.far);
        for (;;) {
            int32_t near = 0, far = 0;
            if (chercher_suite(b, s, limit, near, far, table, r, a)) {
                if (static_cast<int32_t>(list.size()) >= kChainEntries) trterr(100, "procedure tri variable pointeur");
                list.push_back(Pair{near, far});
                b = s.pt(far);
                continue;
            }
            // Nothing continues the first growth: if its end is back near the start, the chain is
            // closed and needs no second growth.
            if (mark == 0 && distance2_xy(a, b) < limit) {
                ++closed;
                break;
            }
            if (mark != 0) {
                ++open;
                break;
            }
            // Entries from this position on belong to the second growth, which restarts from the
            // seed's start point a.
            mark = static_cast<int32_t>(list.size()) + 1;
            b = a;
        }
        writer.write(list, mark);
    }
    if (rp.dbug) {
        fio::write_list(fio::kConsoleOutput, "courbes fermees:  ", closed, s.count);
        fio::write_list(fio::kConsoleOutput, "courbes ouvertes: ", open, s.count);
    }
    out.close();
}

// tri writes to the path lecture read, so lecture must have stored the curves and closed the file
// first.
void chainer_courbes(ZSectionTable& table, const std::string& path) {
    set_identification("@(#)chainage\t1.7 4/1/99 MOLVEX  \"");
    trtini(0);
    CurveStore store;
    lecture(store, path);
    liberer_courbes(store);
    tri(store, table, path);
    trtend(0);
}

}  // namespace mvx::ct
