/*
 * Thins polylines, sums segment lengths and sorts records on one key. The thinning forms share one
 * walk, which stretches a chord from an anchor until a test refuses it; each form supplies its own
 * test and its own way of storing the kept points. The sorts share one routine, which reaches the
 * records through small access types, so that points, pairs and keys with an index go through the
 * same steps. The public routines check ranges and columns first, because the shared code does not
 * check them again.
 */
#include "curvetrack/elicour.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "curvetrack/distance.hpp"
#include "curvetrack/section.hpp"

namespace mvx::ct {

namespace {

constexpr float kShortChord = 0.000001f;

// Squared distance of point i from the chord c -> k: from the infinite
// line, or from k when the chord is shorter than 0.001.
float chord_distance2(const Point& pc, const Point& pk, const Point& pi) {
    Point ck = vecteur(pc, pk);
    float l = norme2(ck);
    if (l < kShortChord) return distance2_3d(pi, pk);
    Point ci = vecteur(pc, pi);
    // The foot lies on the infinite line, as t is not held between 0 and 1. A point beyond either
    // end but in line with the chord therefore has distance 0.
    float t = (ci.x * ck.x + ci.y * ck.y + ci.z * ck.z) / l;
    Point f{pc.x + t * ck.x, pc.y + t * ck.y, pc.z + t * ck.z};
    return distance2_3d(pi, f);
}

// The anchors of first..last (step s) given to `keep` in order.
template <class Chord, class Keep>
bool thin(int32_t first, int32_t last, int32_t s, Chord chord_ok, Keep keep) {
    // Needs first and last to differ, since a single point would be kept twice; the callers return
    // before that. If s leads away from last, no chord is tried and just the two ends are kept.
    int32_t c = first;
    if (!keep(c)) return false;
    for (;;) {
        bool moved = false;
        // Starts two steps on, because a chord to the neighbour drops nothing and is not tested.
        // The 64-bit index can pass last without overflow at the end of the integer range.
        for (int64_t k = static_cast<int64_t>(c) + 2 * s; s > 0 ? k <= last : k >= last; k += s) {
            if (!chord_ok(c, static_cast<int32_t>(k))) {
                // The last end that was accepted, or the neighbour, becomes the anchor, so each
                // round advances. For points 1..5 with chord 1-3 accepted, 1-4 refused and 3-5
                // accepted, the kept points are 1, 3 and 5.
                c = static_cast<int32_t>(k - s);
                if (!keep(c)) return false;
                moved = true;
                break;
            }
        }
        if (!moved) return keep(last);
    }
}

// The in-place forms: P(1..n) walked upward, the kept points compacted to
// its front. Kept points only move down, onto places no chord reads again.
template <class Chord>
bool thin_in_place(PointArray p, int32_t& n, int32_t span, Chord chord_ok) {
    if (n <= 1 || span == 0) return true;
    if (!in_array(p, n)) return false;
    int32_t kept = 0;
    // The result can be ignored: this keep function has no failing case, as kept never exceeds i.
    thin(1, n, 1, chord_ok, [&](int32_t i) {
        ++kept;
        at(p, kept) = at(p, i);
        return true;
    });
    n = kept;
    return true;
}

// --------------------------------------------------------------- sort

// The sort's steps over records reached through `key`, `swap`, `take`
// (a copy of a record) and `put`.
template <class Acc>
void sort_records(Acc& a, int32_t first, int32_t last) {
    if (last <= first) return;
    struct Range {
        int32_t l, r;
    };
    Range stack[32];
    int32_t depth = 0;
    int32_t L = first, R = last;
    for (;;) {
        // Ranges of twelve records or more are partitioned, and so is the one starting at first,
        // whatever its size, because it has no record before it to stop an insertion. Changing the
        // limit or the pivot can change the order left among equal keys.
        if (R - L >= 11 || (L == first && R > L)) {
            // Partition [L, R] around the median of three.
            int32_t m = static_cast<int32_t>((static_cast<int64_t>(L) + R) / 2);
            if (a.key(L) > a.key(m)) a.swap(L, m);
            if (a.key(R) < a.key(m)) {
                a.swap(R, m);
                if (a.key(L) > a.key(m)) a.swap(L, m);
            }
            // A copy, since the swaps below may move record m. The three exchanges above leave
            // key(L) <= v <= key(R), so both scans stop inside the range without testing its
            // bounds.
            const float v = a.key(m);
            int32_t i = L, j = R;
            for (;;) {
                do --j; while (a.key(j) > v);
                do ++i; while (a.key(i) < v);
                if (i < j) {
                    a.swap(i, j);
                } else {
                    break;
                }
            }
            // The larger part waits; the smaller goes on.
            Range pushed = (R - i < j - L) ? Range{L, j} : Range{i, R};
            // Going on with the smaller part about halves the range at each push, so the stack
            // depth grows with the base-2 logarithm of the count and 32 entries are enough.
            if (R - i < j - L) {
                L = i;
            } else {
                R = j;
            }
            if (depth < 32) {
                stack[depth++] = pushed;
            }
            continue;
        }
        if (L != first) {
            // Straight insertion; record L - 1 stops the shift.
            for (int32_t p = L + 1; p <= R; ++p) {
                // Taken out as a copy because the first shift overwrites its place.
                auto t = a.take(p);
                const float kt = a.key_of(t);
                int32_t q = p - 1;
                // The strict comparison leaves equal keys in the order in which the insertion
                // finds them.
                while (q >= first && a.key(q) > kt) {
                    a.put(q + 1, a.take(q));
                    --q;
                }
                a.put(q + 1, t);
            }
        }
        if (depth == 0) return;
        Range next = stack[--depth];
        L = next.l;
        R = next.r;
    }
}

struct PointAccess {
    PointArray pts;
    int32_t column;
    float key(int32_t i) const { return key_of(at(pts, i)); }
    float key_of(const Point& p) const { return column == 1 ? p.x : (column == 2 ? p.y : p.z); }
    void swap(int32_t i, int32_t j) const { std::swap(at(pts, i), at(pts, j)); }
    Point take(int32_t i) const { return at(pts, i); }
    void put(int32_t i, const Point& p) const { at(pts, i) = p; }
};

struct PairAccess {
    std::span<std::array<float, 2>> recs;
    int32_t column;
    float key(int32_t i) const { return key_of(at(recs, i)); }
    float key_of(const std::array<float, 2>& r) const { return r[static_cast<size_t>(column - 1)]; }
    void swap(int32_t i, int32_t j) const { std::swap(at(recs, i), at(recs, j)); }
    std::array<float, 2> take(int32_t i) const { return at(recs, i); }
    void put(int32_t i, const std::array<float, 2>& r) const { at(recs, i) = r; }
};

struct IndexAccess {
    std::span<float> keys;
    std::span<int32_t> index;
    float key(int32_t i) const { return at(keys, i); }
    float key_of(const std::pair<float, int32_t>& r) const { return r.first; }
    // Key and integer move together here, and in take and put, so that each integer stays with its
    // key.
    void swap(int32_t i, int32_t j) const {
        std::swap(at(keys, i), at(keys, j));
        std::swap(at(index, i), at(index, j));
    }
    std::pair<float, int32_t> take(int32_t i) const { return {at(keys, i), at(index, i)}; }
    void put(int32_t i, const std::pair<float, int32_t>& r) const {
        at(keys, i) = r.first;
        at(index, i) = r.second;
    }
};

}  // namespace

bool eliminer_points(ConstPointArray p, int32_t first, int32_t last, int32_t step, float tol, int32_t span,
                     PointArray out, int32_t& count) {
    if (!range_in_array(p, first, last)) return false;
    if (first == last) return true;
    auto keep = [&](int32_t i) {
        if (!in_array(out, static_cast<int64_t>(count) + 1)) return false;
        at(out, count + 1) = at(p, i);
        ++count;
        return true;
    };
    if (span == 0) {
        // m is the first free place in out, and count is taken back as one less than its returned
        // value.
        int32_t m = count + 1;
        if (!copier_section(p, first, last, out, m)) return false;
        count = m - 1;
        return true;
    }
    // Just the sign of step counts; 0 walks upward.
    const int32_t s = step < 0 ? -1 : 1;
    auto chord_ok = [&](int32_t c, int32_t k) {
        // A span of 1 refuses each chord that would drop a point, so all of them are kept, as with
        // span 0.
        if (std::abs(static_cast<int64_t>(k) - c) > span) return false;
        for (int32_t i = c + s; i != k; i += s) {
            if (std::sqrt(chord_distance2(at(p, c), at(p, k), at(p, i))) > tol) return false;
        }
        return true;
    };
    return thin(first, last, s, chord_ok, keep);
}

bool eliminer_sur_place(PointArray p, int32_t& n, float tol, int32_t span) {
    set_identification("@(#)elicour\t1.6  4/1/99 MOLVEX");
    return thin_in_place(p, n, span, [&](int32_t c, int32_t k) {
        for (int32_t i = c + 1; i != k; ++i) {
            if (std::sqrt(chord_distance2(at(p, c), at(p, k), at(p, i))) > tol) return false;
        }
        return k - c <= span;
    });
}

bool eliminer_longueur(PointArray p, int32_t& n, float tol, int32_t span, float maxlen) {
    set_identification("@(#)elicour\t1.6  4/1/99 MOLVEX");
    // Because of the square, a negative tol acts like its absolute value here, whereas the other
    // two forms compare the root with tol itself and would refuse each chord.
    const float tol2 = tol * tol;
    return thin_in_place(p, n, span, [&](int32_t c, int32_t k) {
        if (k - c > span) return false;
        float sum = 0.0f;
        for (int32_t i = c; i < k; ++i) sum += distance_3d(at(p, i), at(p, i + 1));
        // With segments of length 4 and maxlen 10, the chord over two (8) passes and the one over
        // three (12) is refused. A single longer segment stays, as neighbours are not tested.
        if (sum > maxlen) return false;
        for (int32_t i = c + 1; i != k; ++i) {
            if (chord_distance2(at(p, c), at(p, k), at(p, i)) > tol2) return false;
        }
        return true;
    });
}

bool longueurs_segments(ConstPointArray p, int32_t n, std::span<float> l) {
    if (n <= 1) return true;
    if (!in_array(p, n) || !in_array(l, n - 1)) return false;
    for (int32_t i = 1; i < n; ++i) at(l, i) = distance_3d(at(p, i), at(p, i + 1));
    return true;
}

bool somme_longueurs(int32_t from, int32_t to, std::span<const float> l, float& sum) {
    sum = 0.0f;
    if (to <= from) return true;
    // Checking the two ends is enough, the entries between them being contiguous: from 2 to 5 adds
    // entries 2, 3 and 4.
    if (!in_array(l, from) || !in_array(l, to - 1)) return false;
    for (int32_t i = from; i < to; ++i) sum += at(l, i);
    return true;
}

void f3sort(PointArray records, int32_t first, int32_t last, int32_t column) {
    // A bad range or column returns silently with the records untouched. PointAccess itself would
    // take any column other than 1 or 2 as z.
    if (last <= first || !range_in_array(records, first, last) || column < 1 || column > 3) return;
    PointAccess a{records, column};
    sort_records(a, first, last);
}

void f2sort(std::span<std::array<float, 2>> records, int32_t first, int32_t last, int32_t column) {
    if (last <= first || !range_in_array(records, first, last) || column < 1 || column > 2) return;
    PairAccess a{records, column};
    sort_records(a, first, last);
}

void fsort_index(std::span<float> keys, std::span<int32_t> index, int32_t first, int32_t last) {
    if (last <= first || !range_in_array(keys, first, last) || !range_in_array(index, first, last)) return;
    IndexAccess a{keys, index};
    sort_records(a, first, last);
}

}  // namespace mvx::ct
