// Quadratic Bezier arcs, the smoothing of polylines by such arcs, and the
// recursive flattening of quadratic and cubic arcs. An arc is
// P(t) = A t^2 + B t + C for t from 0 to 1. Outputs are written through a
// polyline or an arc table that knows its capacity: a write beyond it is
// refused and marks the output full, so a caller can tell a cut result.
// bezier_coefficients, the first routine of the module, stores the
// module's identification each time it is entered.
#pragma once

#include <cstdint>
#include <span>

#include "curvetrack/points.hpp"

namespace mvx::ct {

struct Arc {
    Point a;
    Point b;
    Point c;
};

// Points written one after the other: `count` of them so far, the next at
// element count + 1.
struct PolylineOut {
    PointArray pts;
    int32_t count = 0;
    bool full = false;  // a point did not fit
    bool put(const Point& p);
};

// Arcs stored one after the other: `count` so far.
struct ArcTable {
    std::span<Arc> arcs;
    int32_t count = 0;
    bool full = false;
    bool put(const Arc& arc);
};

void bezier_coefficients(const Point& p0, const Point& p1, const Point& p2, Point& a, Point& b, Point& c);
void bezier_coefficients_segment(const Point& p0, const Point& p1, Point& a, Point& b, Point& c);
void bezier_coefficients_point(const Point& p, Point& a, Point& b, Point& c);
void bezier_evaluer(const Point& a, const Point& b, const Point& c, float t, Point& p);
float polynome_evaluer(float a, float b, float c, float d, float t);
bool bezier_ranger(const Point& a, const Point& b, const Point& c, ArcTable& table);
bool bezier_extraire(Point& a, Point& b, Point& c, std::span<const Arc> table, int32_t k);
// Nearest point of the arc to Q and its squared distance.
void bezier_point_proche(const Point& a, const Point& b, const Point& c, const Point& q, Point& p, float& d);
// Nearest point over the first n arcs of the table (the strictly nearer wins).
void bezier_table_proche(std::span<const Arc> table, int32_t n, const Point& q, Point& p, float& d);
// 0.01 when the turn at P1 is nearly straight, else 99999.
float bezier_plat(const Point& p0, const Point& p1, const Point& p2);

// Tangent points of the corner P0, P1, P2 (distances squared).
void bezier_raccourcir(const Point& p0, const Point& p1, const Point& p2, float tol, Point& q0, Point& q2);
void bezier_jambes_a(const Point& p0, const Point& p1, const Point& p2, int32_t& flag, float tol, Point& q0,
                     Point& q2);
void bezier_jambes_b(const Point& p0, const Point& p1, const Point& p2, int32_t& flag, float tol, Point& q0,
                     Point& q2);

// One corner replaced by an arc.
void bezier_coin(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, int32_t n, ArcTable& table);
void bezier_coin_reduit(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, int32_t n,
                        ArcTable& table, float tol, float& d);
void bezier_coin_coupe(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, int32_t n,
                       ArcTable& table, float tol, float& d);
void bezier_coin_a(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, float flat_tol, float tol);
void bezier_coin_b(const Point& m0, const Point& p1, const Point& m1, PolylineOut& out, float flat_tol, float tol);

// A polyline of n points smoothed corner by corner; closed when its ends
// lie within 0.1 of each other in the plane.
void bezier_lisser_table(ConstPointArray poly, int32_t n, PolylineOut& out, int32_t samples, ArcTable& table);
void bezier_lisser(ConstPointArray poly, int32_t n, PolylineOut& out, float flat_tol, float tol);
void bezier_lisser_b(ConstPointArray poly, int32_t n, PolylineOut& out, float flat_tol, float tol);

// Flattening: the end points of the pieces are written, P0 never (the
// _from forms start the output with P0). Splitting stops at a depth of 24
// halvings, so a tolerance of 0 or below ends.
void bezier_aplatir(const Point& p0, const Point& p1, const Point& p2, PolylineOut& out, float tol);
void quad_flatten(const Point& p0, const Point& p1, const Point& p2, float tol, PolylineOut& out);
void quad_flatten_from(const Point& p0, const Point& p1, const Point& p2, float tol, PolylineOut& out);
void cubic_flatten(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tol, PolylineOut& out);
void cubic_flatten_from(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float tol,
                        PolylineOut& out);
// Squared distance from P to the line AB (to B when A and B nearly meet).
float dist2_point_droite(const Point& a, const Point& b, const Point& p);

}  // namespace mvx::ct
