/*
 * Computes with single-precision points, axis-aligned windows, plane segments and polynomial
 * roots. Routines that take an array or table check the index first and write nothing when they
 * refuse it. Windows and table entries hold the same four limits in different orders, so values
 * pass between them limit by limit. The segment crossing solves for two line parameters and, at an
 * end point, solves again with that end shifted; the cubic hands over to the quadratic when its
 * leading coefficient is zero.
 */
#include "curvetrack/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <math.h>

namespace mvx::ct {

// ------------------------------------------------------------ point

void point_affecter(float& x, float& y, float& z, float a, float b, float c) {
    set_identification("@(#)point\tMOLVEX");
    x = a;
    y = b;
    z = c;
}

void point_composantes(float& x, float& y, float& z, const Point& p) {
    x = p.x;
    y = p.y;
    z = p.z;
}

void point_copier(Point& p, const Point& q) { p = q; }

void point_definir(Point& p, float x, float y, float z) { p = Point{x, y, z}; }

// The new point is complete before it is stored, so M may be the same object as P or Q.
void point_milieu(Point& m, const Point& p, const Point& q) {
    m = Point{(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f, (p.z + q.z) / 2.0f};
}

bool point_lire(float& x, float& y, float& z, ConstPointArray a, int32_t k) {
    if (!in_array(a, k)) return false;
    point_composantes(x, y, z, at(a, k));
    return true;
}

bool point_extraire(Point& p, ConstPointArray a, int32_t k) {
    if (!in_array(a, k)) return false;
    p = at(a, k);
    return true;
}

bool point_transferer(PointArray target, int32_t k, ConstPointArray source, int32_t j) {
    if (!in_array(target, k) || !in_array(source, j)) return false;
    at(target, k) = at(source, j);
    return true;
}

bool point_ranger3(PointArray a, int32_t k, float x, float y, float z) {
    if (!in_array(a, k)) return false;
    at(a, k) = Point{x, y, z};
    return true;
}

bool point_ranger(PointArray a, int32_t k, const Point& p) {
    if (!in_array(a, k)) return false;
    at(a, k) = p;
    return true;
}

// ----------------------------------------------------------- fenetre

namespace {

// Takes both minima before both maxima, unlike the table order; since all are floats, the compiler
// does not catch swapped arguments. A negative margin shrinks the window.
Window widened(float xmin, float ymin, float xmax, float ymax, float m) {
    return Window{xmin - m, ymin - m, xmax + m, ymax + m};
}

}  // namespace

void fenetre_point(const Point& p, float r, Window& w) {
    set_identification("@(#)fenetre\tMOLVEX");
    w = Window{p.x - r, p.y - r, p.x + r, p.y + r};
}

void fenetre_segment(const Point& p, const Point& q, float m, Window& w) {
    w = widened(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y), m);
}

void fenetre_coins(Window& w, float x1, float y1, float x2, float y2, float m) {
    w = widened(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), m);
}

int32_t fenetre_recouvre(const Window& w1, const Window& w2) {
    // One separating axis is enough to rule out an overlap; the strict comparisons let a shared
    // edge count as one.
    if (w1.xmin > w2.xmax || w2.xmin > w1.xmax || w1.ymin > w2.ymax || w2.ymin > w1.ymax) return 0;
    return 1;
}

bool fenetre_points(ConstPointArray a, int32_t first, int32_t last, float m, Window& w) {
    if (!range_in_array(a, first, last)) return false;
    // Coordinates must lie between -99999 and 99999 for these starting values to give way to the
    // points' own extremes.
    float xmin = 99999.0f, ymin = 99999.0f, xmax = -99999.0f, ymax = -99999.0f;
    int32_t s = last < first ? -1 : 1;
    // The end test stands at the foot of the loop, so the last point is included in either
    // direction and first == last still visits one point.
    for (int32_t k = first;; k += s) {
        const Point& p = at(a, k);
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
        if (k == last) break;
    }
    w = widened(xmin, ymin, xmax, ymax, m);
    return true;
}

bool fenetre_extraire(Window& w, ConstWindowTable table, int32_t k, float m) {
    if (!in_array(table, k)) return false;
    const WindowEntry& e = at(table, k);
    w = widened(e.xmin, e.ymin, e.xmax, e.ymax, m);
    return true;
}

void fenetre_limites(Window& w, float xmin, float xmax, float ymin, float ymax, float m) {
    w = widened(xmin, ymin, xmax, ymax, m);
}

void fenetre_agrandir(Window& w, const Window& w0, float m) { w = widened(w0.xmin, w0.ymin, w0.xmax, w0.ymax, m); }

bool fenetre_ranger(WindowTable table, int32_t k, const Window& w, float m) {
    return fenetre_ranger_limites(table, k, w.xmin, w.xmax, w.ymin, w.ymax, m);
}

bool fenetre_ranger_limites(WindowTable table, int32_t k, float xmin, float xmax, float ymin, float ymax, float m) {
    if (!in_array(table, k)) return false;
    at(table, k) = WindowEntry{xmin - m, xmax + m, ymin - m, ymax + m};
    return true;
}

bool fenetre_transferer(WindowTable target, int32_t k, ConstWindowTable source, int32_t j, float m) {
    if (!in_array(target, k) || !in_array(source, j)) return false;
    // The entry is copied out before the store, so source and target may be the same entry,
    // widened in place.
    const WindowEntry e = at(source, j);
    at(target, k) = WindowEntry{e.xmin - m, e.xmax + m, e.ymin - m, e.ymax + m};
    return true;
}

void fenetre_lire(float& xmin, float& xmax, float& ymin, float& ymax, const Window& w, float m) {
    fenetre_marge(xmin, xmax, ymin, ymax, w.xmin, w.xmax, w.ymin, w.ymax, m);
}

bool fenetre_lire_table(float& xmin, float& xmax, float& ymin, float& ymax, ConstWindowTable table, int32_t k,
                        float m) {
    if (!in_array(table, k)) return false;
    const WindowEntry& e = at(table, k);
    fenetre_marge(xmin, xmax, ymin, ymax, e.xmin, e.xmax, e.ymin, e.ymax, m);
    return true;
}

// The limits come in by value, so the output variables may be the very ones the limits were read
// from.
void fenetre_marge(float& xmin, float& xmax, float& ymin, float& ymax, float x1, float x2, float y1, float y2,
                   float m) {
    xmin = x1 - m;
    xmax = x2 + m;
    ymin = y1 - m;
    ymax = y2 + m;
}

int32_t fenetre_contient_point(const Point& p, const Window& w) {
    // A NaN coordinate fails its comparisons and so counts as outside.
    return (w.xmin <= p.x && p.x <= w.xmax && w.ymin <= p.y && p.y <= w.ymax) ? 1 : 0;
}

int32_t fenetre_contient(const Window& w1, const Window& w2) {
    const float corners[4][2] = {{w1.xmin, w1.ymin}, {w1.xmax, w1.ymin}, {w1.xmin, w1.ymax}, {w1.xmax, w1.ymax}};
    for (const auto& c : corners) {
        if (fenetre_contient_point(Point{c[0], c[1], 0.0f}, w2) == 0) return 0;
    }
    return 1;
}

float fenetre_distance(const Window& w, const Point& p) {
    // Each axis takes its farther edge: for the window (0,0)-(4,3) and the point (1,1), dx is 3,
    // dy is 2 and the distance about 3.61.
    float dx = std::max(std::fabs(w.xmax - p.x), std::fabs(p.x - w.xmin));
    float dy = std::max(std::fabs(w.ymax - p.y), std::fabs(p.y - w.ymin));
    return std::sqrt(dx * dx + dy * dy);
}

void fenetre_centre(Point& c, const Window& w) {
    c.x = (w.xmin + w.xmax) / 2.0f;
    c.y = (w.ymin + w.ymax) / 2.0f;
}

// ------------------------------------------------------------ droite

void normale_droite(float dx, float dy, float& nx, float& ny) {
    set_identification("@(#)droite\tMOLVEX");
    // The direction must not be zero, because its length divides both components.
    float l = std::sqrt(dx * dx + dy * dy);
    nx = dy / l;
    ny = -dx / l;
}

namespace {

struct Vec2 {
    float x;
    float y;
};

// The two parameters of the crossing of the lines P1 + t d1 and
// P3 - u d2 (e = P3 - P1); false when they are parallel.
bool crossing(const Vec2& d1, const Vec2& d2, const Vec2& e, float& t, float& u) {
    constexpr float eps = 1e-6f;
    // This cross product grows with both lengths, so the parallel test depends on segment size as
    // well as on angle.
    float det = d2.y * d1.x - d2.x * d1.y;
    if (std::fabs(det) < eps) return false;
    t = (e.x * d2.y - d2.x * e.y) / det;
    u = (d1.x * e.y - d1.y * e.x) / det;
    return true;
}

}  // namespace

void intersection_segments(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                           int32_t& found, float& t) {
    constexpr float eps = 1e-6f;
    found = 1;
    Vec2 d1{x2 - x1, y2 - y1};
    // Runs from P4 to P3 because crossing() writes the second line as P3 - u d2; u is therefore 0
    // at P3 and 1 at P4.
    Vec2 d2{x3 - x4, y3 - y4};
    Vec2 e{x3 - x1, y3 - y1};
    float u = 0.0f;
    // A zero-length segment has determinant 0 and also leaves here, so the normals taken below
    // never divide by zero. In this case t keeps the caller's value.
    if (!crossing(d1, d2, e, t, u)) {
        found = 0;
        return;
    }
    // By now t has been overwritten even if the crossing is rejected, so callers should read it
    // only when found is 1.
    if (t < -eps || t > 1.0f + eps || u < -eps || u > 1.0f + eps) {
        found = 0;
        return;
    }
    auto near = [](float v, float w) { return std::fabs(v - w) <= eps; };
    if (!near(u, 0.0f) && !near(u, 1.0f) && !near(t, 0.0f) && !near(t, 1.0f)) return;

    // The crossing falls on an end point: move one segment by a small
    // normal step and keep the crossing only when it survives.
    float nx = 0.0f, ny = 0.0f, t2 = 0.0f, u2 = 0.0f;
    bool ok;
    // P3 moves to the right of P1P2 and the crossing stays only if P4 is on the left. With P1
    // (0,0), P2 (2,0), P3 (1,0) and P4 (1,1), P3 becomes (1,-0.01) and u2 is about 0.0099: kept.
    // With P4 (1,-1), u2 is about -0.0101: dropped.
    if (near(u, 0.0f)) {
        normale_droite(d1.x, d1.y, nx, ny);
        nx *= 0.01f;
        ny *= 0.01f;
        Vec2 nd2{x3 + nx - x4, y3 + ny - y4};
        Vec2 ne{x3 + nx - x1, y3 + ny - y1};
        ok = crossing(d1, nd2, ne, t2, u2) && u2 >= 0.0f;
    } else if (near(u, 1.0f)) {
        // P4 moves to the same side as P3 does above. A polyline passing through P1P2 from left to
        // right at one of its vertices is thus counted once: the segment ending there is kept, the
        // one starting there dropped.
        normale_droite(d1.x, d1.y, nx, ny);
        nx *= 0.01f;
        ny *= 0.01f;
        Vec2 nd2{x3 - x4 - nx, y3 - y4 - ny};
        ok = crossing(d1, nd2, e, t2, u2) && u2 <= 1.0f;
    } else {
        normale_droite(d2.x, d2.y, nx, ny);
        nx *= 0.01f;
        ny *= 0.01f;
        // P1 is the point that moves: taking the step off both P2 - P1 and P3 - P1 equals adding
        // it to P1.
        Vec2 nd1{x2 - nx - x1, y2 - ny - y1};
        Vec2 ne{x3 - nx - x1, y3 - ny - y1};
        ok = crossing(nd1, d2, ne, t2, u2) && t2 >= 0.0f;
    }
    // Only found changes; t stays the value for the unshifted segments, and t2 is discarded.
    if (!ok) found = 0;
}

void point_segment(const Point& p, const Point& q, Point& r, float t) {
    // t is not limited to 0..1; values outside extrapolate along the line.
    r = Point{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
}

// ------------------------------------------------------------ poly23

void racines_cubique(float a, float b, float c, float d, std::array<float, 3>& roots, int32_t& count) {
    set_identification("@(#)poly23\tMOLVEX");
    // The quadratic's count passes through, so it can be 0 or -1 here, and roots[2] is left
    // untouched.
    if (a == 0.0f) {
        std::array<float, 2> q{};
        racines_quadratique(b, c, d, q, count);
        roots[0] = q[0];
        roots[1] = q[1];
        return;
    }
    // Substituting t = y - A/3 removes the square term and leaves y^3 + p y + q = 0, which is why
    // each root below ends in - A/3.
    float A = b / a, B = c / a, C = d / a;
    float p = B - A * A / 3.0f;
    float q = 2.0f * A * A * A / 27.0f - A * B / 3.0f + C;
    float D = q * q / 4.0f + p * p * p / 27.0f;
    // A positive D means a single real root; the other two slots are not written.
    if (D > 0.0f) {
        float s = std::sqrt(D);
        float r1 = 0.0f, r2 = 0.0f;
        racine_cubique(s - q / 2.0f, r1);
        racine_cubique(-q / 2.0f - s, r2);
        roots[0] = r1 + r2 - A / 3.0f;
        count = 1;
        return;
    }
    // D <= 0 implies p <= 0, so the square root is defined. For t^3 - 6t^2 + 11t - 6, p is -1, q
    // is 0, m about 0.192 and phi about 0.524, giving roots near 3, 1 and 2: they are not sorted.
    float m = std::sqrt(-p * p * p / 27.0f);
    // A triple root has m = 0, and rounding can put the cosine a little
    // outside [-1, 1]: both would make every root undefined.
    float phi = 0.0f;
    if (m > 0.0f) phi = std::acos(std::clamp(-(q / 2.0f) / m, -1.0f, 1.0f)) / 3.0f;
    float R = 0.0f;
    racine_cubique(m, R);
    R *= 2.0f;
    roots[0] = R * std::cos(phi) - A / 3.0f;
    roots[1] = R * std::cos(3.1415927f * 0.666f + phi) - A / 3.0f;
    roots[2] = R * std::cos(3.1415927f * 1.333f + phi) - A / 3.0f;
    count = 3;
}

void racine_cubique(float x, float& r) {
    // powf returns NaN for a negative base with a fractional exponent, so the sign is taken off
    // first and put back afterwards.
    if (x > 0.0f) {
        r = powf(x, 0.3333333f);
    } else if (x < 0.0f) {
        r = -powf(-x, 0.3333333f);
    } else {
        r = 0.0f;
    }
}

void racines_quadratique(float a, float b, float c, std::array<float, 2>& roots, int32_t& count) {
    if (a != 0.0f) {
        float D = b * b - 4.0f * a * c;
        // A double root is reported once, and no root is written when D is negative. For t^2 - 3t
        // + 2, D is 1 and the roots come out as 2, then 1; a negative leading coefficient puts the
        // smaller one first.
        if (D < 0.0f) {
            count = 0;
        } else if (D == 0.0f) {
            count = 1;
            roots[0] = -b / (2.0f * a);
        } else {
            count = 2;
            float s = std::sqrt(D);
            roots[0] = (s - b) / (2.0f * a);
            roots[1] = (-b - s) / (2.0f * a);
        }
        return;
    }
    // Without a square term the equation is linear; with b also 0 the count is -1 whatever c is,
    // and roots is left alone.
    if (b != 0.0f) {
        count = 1;
        roots[0] = -c / b;
    } else {
        count = -1;
    }
}

}  // namespace mvx::ct
