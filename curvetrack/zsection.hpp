// Joins through the z-sections: when the two points of a move lie at
// clearly different heights, the end points of the z-sections that lie
// between them are collected in height order, to be written between the
// two points. A run hands every stage an empty table, so every join of a
// run returns an empty list and the callers' output stays as without it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "curvetrack/points.hpp"

namespace mvx::ct {

class WholeFile;

// Entries (x first, x last, y first, y last, z first, z last), ordered by
// descending z of the first point. Entry j (from 1) and end e (1 first
// point, 2 last point) name one end point; a cleared point has x 99999.
struct ZSectionTable {
    std::vector<std::array<float, 6>> entries;
    int32_t count = 0;
};

// The end point (j, e) of the table.
Point point_z(const ZSectionTable& t, int32_t j, int32_t e);

// The join list: at most 100 points, in walking order.
inline constexpr int32_t kJoinPoints = 100;
using JoinList = std::vector<Point>;

// The band of a move P -> Q: its heights, the squared radius, and the
// higher of P and Q (P when level).
struct BandeZ {
    float zmin = 0.0f;
    float zmax = 0.0f;
    float r2 = 0.0f;
    Point haut;
    Point bas;
};
BandeZ bande_z(const Point& p, const Point& q, float radius);
// The key of group g (1 x for groups 1 and 2, 2 y for 3 and 4, 0 none)
// and the range of P and Q on it.
struct IntervalleCle {
    int32_t key = 0;
    float lo = 0.0f;
    float hi = 0.0f;
};
IntervalleCle intervalle_cle(const Point& p, const Point& q, int32_t group);

// Bisection on the first points' descending z: an entry from which a scan
// for Z may start (at least 1).
int32_t recherche_z(const ZSectionTable& t, float z);
// The measure of an end point against the move (9999 when it does not
// project strictly inside it).
float distance_corde(const Point& p, const Point& q, const Point& e);
// Whether E is within the radius (xy) of the last point of the list.
bool test_jonction(const Point& last, const Point& e, float r2);
// The leading list points whose z is not below A.z.
int32_t rang_z(const Point& a, const JoinList& list);
void inverser_points(JoinList& list);

// The join of the tracking stage: clears the table points it uses (or,
// for a move within 0.5 in height, the points lying on it). A list over
// 100 points is error 100.
void relier_points(const Point& p, const Point& q, ZSectionTable& table, JoinList& list, float radius, int32_t group);
// The join of the chaining stage; clears nothing.
void relier_extremites(const Point& p, const Point& q, const ZSectionTable& table, JoinList& list, float radius,
                       int32_t group);

// Loads the table from $TMP/diffz.res when it exists (the count 0
// otherwise); over 250000 sections is error 100.
void lire_diffz(ZSectionTable& table);

// Writes list points first..last (backwards when first > last) to OUT;
// nothing when either is 0.
void ecrire_points(WholeFile& out, const JoinList& list, int32_t first, int32_t last);

// The order in which the list goes around the crossing solutions of a
// move (none, one, or two with A the one nearer the move's first point):
// every point to write, in order. No solution or more than two: the list
// from its first point on a falling move, from its last otherwise.
std::vector<Point> placer_solutions(const JoinList& list, const std::vector<Point>& solutions, bool falling);
// Elsewhere (a step to an opposite group, between chain pieces, before a
// closing point): the list from its first point when the move falls,
// from its last otherwise.
void ecrire_jonction(WholeFile& out, const JoinList& list, bool falling);

}  // namespace mvx::ct
