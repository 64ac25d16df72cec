#include "curvetrack/bezier.hpp"

#include <array>
#include <cmath>

#include "curvetrack/distance.hpp"
#include "curvetrack/geometry.hpp"
#include "platform/fortran.hpp"

namespace mvx::ct {

namespace {

constexpr int kMaxDepth = 24;

Point add(const Point& a, const Point& b) { return Point{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point scale(const Point& a, float s) { return Point{a.x * s, a.y * s, a.z * s}; }
Point mid(const Point& a, const Point& b) {
    Point m;
    point_milieu(m, a, b);
    return m;
}
bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// P + (Q - P) s.
Point toward(const Point& p, const Point& q, float s) {
    Point r;
    point_segment(p, q, r, s);
    return r;
}

Arc arc_of(const Point& p0, const Point& p1, const Point& p2) {
    Arc arc;
    bezier_coefficients(p0, p1, p2, arc.a, arc.b, arc.c);
    return arc;
}
Arc segment_arc(const Point& p0, const Point& p1) {
    Arc arc;
    bezier_coefficients_segment(p0, p1, arc.a, arc.b, arc.c);
    return arc;
}

// n samples of the arc at t = 1/n, ..., 1.
void sample(const Arc& arc, int32_t n, PolylineOut& out) {
    for (int32_t i = 1; i <= n; ++i) {
        Point p;
        bezier_evaluer(arc.a, arc.b, arc.c, static_cast<float>(i) / static_cast<float>(n), p);
        out.put(p);
    }
}

float distance_to_arc(const Arc& arc, const Point& q) {
    Point p;
    float d = 0.0f;
    bezier_point_proche(arc.a, arc.b, arc.c, q, p, d);
    return d;
}

void quad_split(const Point& p0, const Point& p1, const Point& p2, float tol, PolylineOut& out, int depth) {
    Point u = add(scale(p1, 2.0f), scale(add(p0, p2), -1.0f));
    float e = norme2(u) / 16.0f;
    if (out.full) return;
    if (e < tol || depth >= kMaxDepth || !(e == e)) {
        out.put(p2);
        return;
    }
    Point l = mid(p0, p1), r = mid(p1, p2), m = mid(l, r);
    quad_split(p0, l, m, tol, out, depth + 1);
    quad_split(m, r, p2, tol, out, depth + 1);
}

void cubic_split(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tol, PolylineOut& out,
                 int depth) {
    Point m = scale(add(add(p0, scale(p1, 3.0f)), add(scale(p2, 3.0f), p3)), 1.0f / 8.0f);
    float d1 = dist2_point_droite(p0, p3, p1);
    float d2 = dist2_point_droite(p0, p3, p2);
    float a = std::fabs(std::max(d1, d2) - dist2_point_droite(p0, p3, m));
    if (out.full) return;
    if (a >= tol && depth < kMaxDepth) {
        Point p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
        Point p012 = mid(p01, p12), p123 = mid(p12, p23);
        Point c = mid(p012, p123);
        cubic_split(p0, p01, p012, c, tol, out, depth + 1);
        cubic_split(c, p123, p23, p3, tol, out, depth + 1);
        return;
    }
    out.put(p3);
}

// The smoothing of a polyline shared by the three forms: `corner` replaces
// the corner at B between the midpoints M0 and M1.
template <class Corner>
void smooth(ConstPointArray poly, int32_t n, PolylineOut& out, ArcTable* table, Corner corner) {
    if (n <= 0 || !in_array(poly, n)) return;
    const Point& first = at(poly, 1);
    if (n == 1) {
        out.put(first);
        return;
    }
    const Point& last = at(poly, n);
    if (n == 2) {
        out.put(first);
        out.put(last);
        if (table) table->put(segment_arc(first, last));
        return;
    }
    bool closed = distance2_xy(first, last) < 0.01f;
    Point start = mid(first, at(poly, 2));
    if (!closed) {
        out.put(first);
        if (table) table->put(segment_arc(first, start));
    }
    out.put(start);
    for (int32_t i = 1; i <= n - 2; ++i) {
        const Point& a = at(poly, i);
        const Point& b = at(poly, i + 1);
        const Point& c = at(poly, i + 2);
        corner(mid(a, b), b, mid(b, c));
    }
    if (closed) {
        const Point& a = at(poly, n - 1);
        const Point& c = at(poly, 2);
        Point m1 = mid(first, c);
        corner(mid(a, first), first, m1);
        if (out.count == 0 || !same(at(out.pts, out.count), m1)) out.put(m1);
    } else {
        out.put(last);
        if (table) table->put(segment_arc(mid(at(poly, n - 1), last), last));
    }
}

}  // namespace

namespace {

// Stores v after the first `count` elements of a, or marks the output full.
template <class T>
bool put_next(std::span<T> a, int32_t& count, bool& full, const T& v) {
    if (!in_array(a, static_cast<int64_t>(count) + 1)) {
        full = true;
        return false;
    }
    at(a, count + 1) = v;
    ++count;
    return true;
}

}  // namespace

bool PolylineOut::put(const Point& p) { return put_next(pts, count, full, p); }

bool ArcTable::put(const Arc& arc) { return put_next(arcs, count, full, arc); }

void bezier_coefficients(const Point& p0, const Point& p1, const Point& p2, Point& a, Point& b, Point& c) {
    set_identification("@(#)bezier2\tMOLVEX");
    a = Point{p2.x + p0.x - 2.0f * p1.x, p2.y + p0.y - 2.0f * p1.y, p2.z + p0.z - 2.0f * p1.z};
    b = Point{2.0f * p1.x - 2.0f * p0.x, 2.0f * p1.y - 2.0f * p0.y, 2.0f * p1.z - 2.0f * p0.z};
    c = p0;
}

void bezier_coefficients_segment(const Point& p0, const Point& p1, Point& a, Point& b, Point& c) {
    a = Point{};
    b = vecteur(p0, p1);
    c = p0;
}

void bezier_coefficients_point(const Point& p, Point& a, Point& b, Point& c) {
    a = Point{};
    b = Point{};
    c = p;
}

void bezier_evaluer(const Point& a, const Point& b, const Point& c, float t, Point& p) {
    p = Point{(a.x * t + b.x) * t + c.x, (a.y * t + b.y) * t + c.y, (a.z * t + b.z) * t + c.z};
}

float polynome_evaluer(float a, float b, float c, float d, float t) { return ((a * t + b) * t + c) * t + d; }

bool bezier_ranger(const Point& a, const Point& b, const Point& c, ArcTable& table) {
    return table.put(Arc{a, b, c});
}

bool bezier_extraire(Point& a, Point& b, Point& c, std::span<const Arc> table, int32_t k) {
    if (!in_array(table, k)) return false;
    const Arc& arc = at(table, k);
    a = arc.a;
    b = arc.b;
    c = arc.c;
    return true;
}

void bezier_point_proche(const Point& a, const Point& b, const Point& c, const Point& q, Point& p, float& d) {
    Point dd = vecteur(q, c);  // C - Q
    float k3 = 2.0f * produit_scalaire(a, a);
    float k2 = 3.0f * produit_scalaire(a, b);
    float k1 = produit_scalaire(b, b) + 2.0f * produit_scalaire(a, dd);
    float k0 = produit_scalaire(b, dd);
    std::array<float, 3> roots{};
    int32_t count = 0;
    racines_cubique(k3, k2, k1, k0, roots, count);
    bool used = false;
    float t = 0.0f;
    if (count == 3) {
        for (float r : roots) {
            if (r >= 0.0f && r <= 1.0f && polynome_evaluer(k3, k2, k1, k0, r - 0.05f) < 0.0f &&
                polynome_evaluer(k3, k2, k1, k0, r + 0.05f) > 0.0f) {
                t = r;
                used = true;
                break;
            }
        }
    } else if (count >= 1 && roots[0] >= 0.0f && roots[0] <= 1.0f) {
        t = roots[0];
        used = true;
    }
    if (used) {
        bezier_evaluer(a, b, c, t, p);
        d = distance2_3d(p, q);
        return;
    }
    Point e0, e1;
    bezier_evaluer(a, b, c, 0.0f, e0);
    bezier_evaluer(a, b, c, 1.0f, e1);
    float d0 = distance2_3d(e0, q), d1 = distance2_3d(e1, q);
    if (d0 < d1) {
        p = e0;
        d = d0;
    } else {
        p = e1;
        d = d1;
    }
}

void bezier_table_proche(std::span<const Arc> table, int32_t n, const Point& q, Point& p, float& d) {
    d = 1e38f;
    for (int32_t k = 1; k <= n && in_array(table, k); ++k) {
        const Arc& arc = at(table, k);
        Point r;
        float e = 0.0f;
        bezier_point_proche(arc.a, arc.b, arc.c, q, r, e);
        if (e < d) {
            d = e;
            p = r;
        }
    }
}

float bezier_plat(const Point& p0, const Point& p1, const Point& p2) {
    Point u = vecteur(p0, p1), v = vecteur(p1, p2);
    float uv = produit_scalaire(u, v);
    if (uv <= 0.0f) return 99999.0f;
    if (uv * uv / (norme2(v) * norme2(u)) > 0.95f) return 0.01f;
    return 99999.0f;
}

void bezier_raccourcir(const Point& p0, const Point& p1, const Point& p2, float tol, Point& q0, Point& q2) {
    float c = 16.0f * tol / (4.0f * distance2_3d(p1, p0) - distance2_3d(p2, p0));
    if (c > 1.0f) fio::write_list(fio::kConsoleOutput, "long: ", c);
    float s = std::sqrt(c);
    q0 = toward(p0, p1, 1.0f - s);
    q2 = toward(p1, p2, s);
}

namespace {

// The longer leg of the corner shortened to the length of the other (d1,
// d2 the squared legs P1-P0 and P1-P2): flag 1 when the second leg was
// cut, 0 when the first was.
void equal_legs(const Point& p0, const Point& p1, const Point& p2, float d1, float d2, int32_t& flag, Point& q0,
                Point& q2) {
    if (d2 >= d1) {
        q2 = toward(p1, p2, std::sqrt(d1 / d2));
        q0 = p0;
        flag = 1;
    } else {
        q0 = toward(p0, p1, 1.0f - std::sqrt(d2 / d1));
        q2 = p2;
        flag = 0;
    }
}

}  // namespace

void bezier_jambes_a(const Point& p0, const Point& p1, const Point& p2, int32_t& flag, float tol, Point& q0,
                     Point& q2) {
    float d1 = distance2_3d(p1, p0), d2 = distance2_3d(p1, p2);
    equal_legs(p0, p1, p2, d1, d2, flag, q0, q2);
    float h = (4.0f * distance2_3d(p1, q0) - distance2_3d(q2, q0)) / 16.0f;
    if (tol < h) {
        float s = std::sqrt(tol / h);
        q0 = toward(q0, p1, 1.0f - s);
        q2 = toward(p1, q2, s);
        flag = 2;
    }
}

void bezier_jambes_b(const Point& p0, const Point& p1, const Point& p2, int32_t& flag, float tol, Point& q0,
                     Point& q2) {
    float d1 = distance2_3d(p1, p0), d2 = distance2_3d(p1, p2);
    if (tol < std::min(d1, d2)) {
        point_segment(p0, p1, q0, 1.0f - std::sqrt(tol / d1));
        point_segment(p1, p2, q2, std::sqrt(tol / d2));
        flag = 2;
    } else {
        equal_legs(p0, p1, p2, d1, d2, flag, q0, q2);
    }
}

void bezier_coin(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, int32_t n, ArcTable& table) {
    Arc arc = arc_of(m0, p1, m1);
    table.put(arc);
    sample(arc, n, out);
}

void bezier_coin_reduit(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, int32_t n,
                        ArcTable& table, float tol, float& d) {
    Point m0 = p0, m1 = p2;
    Arc arc = arc_of(m0, p1, m1);
    d = distance_to_arc(arc, p1);
    bool moved = false;
    while (d > tol) {
        Point n0 = mid(m0, p1), n1 = mid(m1, p1);
        // Once the points no longer move the arc cannot come nearer.
        if (same(n0, m0) && same(n1, m1)) break;
        m0 = n0;
        m1 = n1;
        moved = true;
        arc = arc_of(m0, p1, m1);
        d = distance_to_arc(arc, p1);
    }
    if (moved) {
        table.put(segment_arc(p0, m0));
        table.put(arc);
        table.put(segment_arc(m1, p2));
        out.put(p0);
    } else {
        table.put(arc);
    }
    sample(arc, n, out);
    if (moved) out.put(p2);
}

void bezier_coin_coupe(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, int32_t n,
                       ArcTable& table, float tol, float& d) {
    d = bezier_plat(p0, p1, p2);
    bool straight = d == 0.01f;
    Arc whole = arc_of(p0, p1, p2);
    if (!straight) d = distance_to_arc(whole, p1);
    if (straight || d <= tol) {
        table.put(whole);
        sample(whole, n, out);
        return;
    }
    d = tol;
    Point q0, q2;
    bezier_raccourcir(p0, p1, p2, tol, q0, q2);
    Arc arc = arc_of(q0, p1, q2);
    table.put(segment_arc(p0, q0));
    table.put(arc);
    table.put(segment_arc(q2, p2));
    out.put(p0);
    sample(arc, n, out);
    out.put(p2);
}

namespace {

template <class Legs>
void corner_flattened(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, float flat_tol, float tol,
                      Legs legs) {
    int32_t flag = 0;
    Point q0, q2;
    legs(m0, p1, m1, flag, tol, q0, q2);
    if (flag == 0) out.put(m0);
    quad_flatten(q0, p1, q2, flat_tol, out);
    if (flag == 1) out.put(m1);
}

}  // namespace

void bezier_coin_a(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, float flat_tol, float tol) {
    corner_flattened(m0, p1, m1, out, flat_tol, tol, bezier_jambes_a);
}

void bezier_coin_b(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, float flat_tol, float tol) {
    corner_flattened(m0, p1, m1, out, flat_tol, tol, bezier_jambes_b);
}

void bezier_lisser_table(ConstPointArray poly, int32_t n, PolylineOut& out, int32_t samples, ArcTable& table) {
    smooth(poly, n, out, &table, [&](const Point& m0, const Point& b, const Point& m1) {
        bezier_coin(m0, b, m1, out, samples, table);
    });
}

void bezier_lisser(ConstPointArray poly, int32_t n, PolylineOut& out, float flat_tol, float tol) {
    smooth(poly, n, out, nullptr,
           [&](const Point& m0, const Point& b, const Point& m1) { bezier_coin_a(m0, b, m1, out, flat_tol, tol); });
}

void bezier_lisser_b(ConstPointArray poly, int32_t n, PolylineOut& out, float flat_tol, float tol) {
    smooth(poly, n, out, nullptr,
           [&](const Point& m0, const Point& b, const Point& m1) { bezier_coin_b(m0, b, m1, out, flat_tol, tol); });
}

void bezier_aplatir(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, float tol) {
    out.count = 1;
    quad_flatten(p0, p1, p2, tol, out);
}

void quad_flatten(const Point& p0, const Point& p1, const Point& p2, float tol, PolylineOut& out) {
    quad_split(p0, p1, p2, tol, out, 0);
}

void quad_flatten_from(const Point& p0, const Point& p1, const Point& p2, float tol, PolylineOut& out) {
    out.count = 0;
    out.put(p0);
    quad_flatten(p0, p1, p2, tol, out);
}

void cubic_flatten(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tol, PolylineOut& out) {
    cubic_split(p0, p1, p2, p3, tol, out, 0);
}

void cubic_flatten_from(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tol,
                        PolylineOut& out) {
    out.count = 0;
    out.put(p0);
    cubic_flatten(p0, p1, p2, p3, tol, out);
}

float dist2_point_droite(const Point& a, const Point& b, const Point& p) {
    Point d = vecteur(a, b);
    float l = norme2(d);
    if (l >= 0.0001f) {
        float t = produit_scalaire(d, vecteur(a, p)) / l;
        Point f = add(a, scale(d, t));
        return distance2_3d(f, p);
    }
    return distance2_3d(b, p);
}

}  // namespace mvx::ct
