/*
 * Measures how near points lie to lines, segments and polylines, and how far a polyline turns. One
 * projection step gives the parameter t of the foot of D; the line and segment forms share it, in
 * space or in the plane, through a measure passed as a template argument. The searches over a
 * point range keep the strictly smallest squared distance and report index 0 when no candidate
 * beat the start value. That is why their result and their index must both be looked at: a valid
 * range can still yield no segment.
 */
#include "curvetrack/distance.hpp"

#include <cmath>
#include <cstdlib>

#include "platform/fortran.hpp"

namespace mvx::ct {

namespace {

// Compared with squared lengths, so the limit on a length is 0.001: a segment of 0.0005 has the
// square 0.00000025 and counts as a point.
constexpr float kDegenerate = 0.000001f;

float dot_xy(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }

// z is interpolated for the plane measures too, so a foot found in xy carries the segment's
// height: z 10 at P, 20 at Q and t 0.25 give 12.5.
Point along(const Point& p, const Point& q, float t) {
    return Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
}

int32_t step_of(int32_t a, int32_t b) { return b < a ? -1 : 1; }

}  // namespace

float produit_scalaire(const Point& a, const Point& b) {
    // A side effect on every 3-D projection, which comes here through Space::dot. norme2 and the
    // plane measures do not have it, so they are no exact replacement.
    set_identification("@(#)distance\t1.10  12/22/98 MOLVEX");
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point produit_vectoriel(const Point& a, const Point& b) {
    return Point{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point vecteur(const Point& a, const Point& b) { return Point{b.x - a.x, b.y - a.y, b.z - a.z}; }

float norme2(const Point& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float distance2_3d(const Point& p, const Point& q) {
    float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

float distance2_xy(const Point& p, const Point& q) {
    float dx = q.x - p.x, dy = q.y - p.y;
    return dx * dx + dy * dy;
}

float distance_3d(const Point& p, const Point& q) { return std::sqrt(distance2_3d(p, q)); }

float distance_xy(const Point& p, const Point& q) { return std::sqrt(distance2_xy(p, q)); }

float distance2_pt(const Point& p, float x, float y, float /*z*/) {
    float dx = x - p.x, dy = y - p.y;
    return dx * dx + dy * dy;
}

namespace {

// The two measures of the family: in space, where the dot product is
// produit_scalaire, and in the plane.
struct Space {
    static float dot(const Point& a, const Point& b) { return produit_scalaire(a, b); }
    static float d2(const Point& a, const Point& b) { return distance2_3d(a, b); }
};
struct Plane {
    static float dot(const Point& a, const Point& b) { return dot_xy(a, b); }
    static float d2(const Point& a, const Point& b) { return distance2_xy(a, b); }
};

// t of D on the line P-Q; false (t = 0) for a line shorter than 0.001.
template <class M>
bool project(const Point& p, const Point& q, const Point& d, float& t) {
    Point pq = vecteur(p, q);
    float l = M::dot(pq, pq);
    if (l < kDegenerate) {
        t = 0.0f;
        return false;
    }
    // P (0,0), Q (4,0) and D (1,3) give 4 / 16 = 0.25. The test above keeps the divisor away from
    // 0.
    t = M::dot(vecteur(p, d), pq) / l;
    return true;
}

template <class M>
float to_segment(const Point& p, const Point& q, const Point& d, float& t) {
    if (!project<M>(p, q, d, t)) return M::d2(d, q);
    // t picks the nearest end but is handed back unclamped; distance_segment_xy_param relies on
    // seeing values below 0 and above 1.
    if (t < 0.0f) return M::d2(d, p);
    if (t > 1.0f) return M::d2(d, q);
    return M::d2(d, along(p, q, t));
}

template <class M>
float to_line(const Point& p, const Point& q, const Point& d, float& t) {
    if (!project<M>(p, q, d, t)) return M::d2(d, q);
    return M::d2(d, along(p, q, t));
}

}  // namespace

float distance_segment(const Point& p, const Point& q, const Point& d) {
    float t = 0.0f;
    return to_segment<Space>(p, q, d, t);
}

float distance_droite(const Point& p, const Point& q, const Point& d, float& t) {
    return to_line<Space>(p, q, d, t);
}

float distance_droite_xy(const Point& p, const Point& q, const Point& d, float& t) {
    return to_line<Plane>(p, q, d, t);
}

float distance_segment_xy(const Point& p, const Point& q, const Point& d, float& t) {
    return to_segment<Plane>(p, q, d, t);
}

float distance_projection_xy(const Point& p, const Point& q, const Point& d, float& t) {
    Point pq = vecteur(p, q);
    float l = dot_xy(pq, pq);
    t = 0.0f;
    // The negated form also refuses a NaN length. 99999 is the start value of the search in
    // projection_proche_xy, whose test is strict, so a refused segment is never chosen.
    if (!(l > kDegenerate)) return 99999.0f;
    t = dot_xy(vecteur(p, d), pq) / l;
    if (t < 0.0f || t > 1.0f) return 99999.0f;
    return distance2_xy(d, along(p, q, t));
}

float distance_segment_xy_param(const Point& p, const Point& q, const Point& d, float& t) {
    float u = 0.0f;
    float dist = distance_segment_xy(p, q, d, u);
    Point pq = vecteur(p, q);
    if (dot_xy(pq, pq) < kDegenerate || u < 0.0f) {
        t = 0.0f;
    } else if (u > 1.0f) {
        t = 1.0f;
    } else {
        t = u;
    }
    return dist;
}

namespace {

// The nearest segment i -> i+1 of [min(a,b), max(a,b)] by `measure`, which
// returns a squared distance and a parameter.
template <class Measure>
bool nearest_segment(ConstPointArray pts, int32_t a, int32_t b, float first, int32_t& index, float& dist,
                     float& param, Measure measure) {
    index = 0;
    dist = first;
    param = 0.0f;
    if (!range_in_array(pts, a, b)) return false;
    // The bounds may come in either order, but the walk goes upward, so the lower index wins a
    // tie. With a equal to b there is no segment, and the result is true with index 0.
    int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    for (int32_t i = lo; i < hi; ++i) {
        float t = 0.0f;
        float d = measure(at(pts, i), at(pts, i + 1), t);
        // The start value is also a cut-off: with 99999, a segment must lie nearer than about 316
        // units to be found.
        if (d < dist) {
            dist = d;
            index = i;
            param = t;
        }
    }
    return true;
}

}  // namespace

bool segment_proche(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist) {
    float t;
    return nearest_segment(pts, a, b, 99999.0f, index, dist, t,
                           [&](const Point& p, const Point& q, float&) { return distance_segment(p, q, d); });
}

bool segment_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist) {
    float t;
    return nearest_segment(pts, a, b, 99999.0f, index, dist, t,
                           [&](const Point& p, const Point& q, float& u) { return distance_segment_xy(p, q, d, u); });
}

bool projection_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist,
                          Point& foot) {
    float t;
    bool ok = nearest_segment(pts, a, b, 99999.0f, index, dist, t, [&](const Point& p, const Point& q, float& u) {
        return distance_projection_xy(p, q, d, u);
    });
    // Without a segment, foot keeps the caller's value.
    if (index > 0) foot = along(at(pts, index), at(pts, index + 1), t);
    return ok;
}

bool projection_proche_param(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist,
                             Point& foot) {
    float t;
    bool ok = nearest_segment(pts, a, b, 1e37f, index, dist, t, [&](const Point& p, const Point& q, float& u) {
        return distance_segment_xy_param(p, q, d, u);
    });
    if (index > 0) {
        foot = along(at(pts, index), at(pts, index + 1), t);
        // Comes after the foot, which needs the segment's own index. When D is nearest to point 4,
        // shared by segments 3 and 4, both give the same distance; segment 3 wins with t exactly
        // 1, and the index becomes 4.
        if (t == 1.0f) index += 1;
    }
    return ok;
}

bool point_proche_xy(ConstPointArray pts, int32_t a, int32_t b, const Point& d, int32_t& index, float& dist) {
    index = 0;
    dist = 99999.0f;
    if (!range_in_array(pts, a, b)) return false;
    int32_t s = step_of(a, b);
    // Walks from a towards b, so a tie goes to the point met first, even when that is the higher
    // index. The exit test comes last so that b is measured too.
    for (int32_t i = a;; i += s) {
        float e = distance2_xy(at(pts, i), d);
        if (e < dist) {
            dist = e;
            index = i;
        }
        if (i == b) break;
    }
    return true;
}

bool segments_proches(ConstPointArray s, int32_t a, int32_t b, ConstPointArray t, int32_t c, int32_t d, int32_t& i,
                      int32_t& j, float& dist) {
    i = 0;
    j = 0;
    dist = 99999.0f;
    if (!range_in_array(s, a, b) || !range_in_array(t, c, d)) return false;
    for (int32_t k = a; k <= b - 1; ++k) {
        for (int32_t m = c; m <= d; ++m) {
            float u = 0.0f;
            float e = distance_segment_xy(at(s, k), at(s, k + 1), at(t, m), u);
            if (e < dist) {
                dist = e;
                i = k;
                j = m;
            }
        }
    }
    return true;
}

bool angle_total(ConstPointArray pts, int32_t a, int32_t b, float& degrees) {
    degrees = 0.0f;
    if (!range_in_array(pts, a, b) || b < a) return false;
    // From eleven points on, only every fourth is used: a = 1 and b = 13 give turns at 5 and 9,
    // then the closing one at 1.
    int32_t step = b - a > 9 ? 4 : 1;
    auto turn = [&](int32_t i0, int32_t i1, int32_t i2) {
        // The closing turn of a short range can leave the array: a = b = 1 asks for point 0. It
        // then counts as 0.
        if (!in_array(pts, i0) || !in_array(pts, i2)) return 0.0f;
        const Point& p0 = at(pts, i0);
        const Point& p1 = at(pts, i1);
        const Point& p2 = at(pts, i2);
        float ux = p1.x - p0.x, uy = p1.y - p0.y;
        float vx = p2.x - p1.x, vy = p2.y - p1.y;
        float cross = ux * vy - uy * vx;
        float dot = ux * vx + uy * vy;
        // Covers repeated points, and also an exact reversal, which atan2 would count as half a
        // turn.
        if (std::fabs(cross) < kDegenerate) return 0.0f;
        return std::atan2(cross, dot);
    };
    float total = 0.0f;
    for (int32_t i = a + step; i + step <= b; i += step) total += turn(i - step, i, i + step);
    // Closes the polyline at a, taking b as the same place: a square stored as 1..5 turns at 2, 3
    // and 4, and here at 1 between points 4 and 2.
    total += turn(b - step, a, a + step);
    degrees = total * (180.0f / 3.1416f);
    fio::write_list(fio::kConsoleOutput, "angle: ", degrees);
    return true;
}

}  // namespace mvx::ct
