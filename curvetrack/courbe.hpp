// The tracking stage: links the end points of the section pieces, held in
// the four point groups, into curves written to the curve file ("c" and
// niveau - 1 in $TMP), and the points no curve took to residu.tmp. The
// stage runs inside the run-marker bracket.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "curvetrack/groups.hpp"
#include "curvetrack/points.hpp"

namespace mvx::ct {

// The z-section table: entries (x first, x last, y first, y last, z first,
// z last). A run always passes it empty.
struct ZSectionTable {
    std::vector<std::array<float, 6>> entries;
    int32_t count = 0;
};

// The join of a move P -> Q through the z-sections. With an empty table
// (the only one a run passes) the list is empty at once.
void relier_points(const Point& p, const Point& q, ZSectionTable& table, std::vector<Point>& list, float radius,
                   int32_t group);

// The whole stage. PATH receives the curve file's name, for the stage
// that follows.
void suivre_courbes(ZSectionTable& table, std::string& path);

// Bisection on group g's key: an index from which a scan for `value` may
// start, never before the group's first index.
int32_t recherche_groupe(int32_t g, float value);

// The group order of a start value: n = value mod 5 (1 when 0), then the
// cycle n, n+1, ..., 4, 1, ..., n-1, then n.
std::array<int32_t, 5> ordre_groupes(int32_t value);

// The loading steps, usable alone: sorted groups, or the border files in
// their place.
void trier_groupes();
void lecture_b();
// Every point of the four groups available.
void marquer_groupes();
// Makes the isolated points of group g unavailable; their count.
int32_t eliminer_isoles(int32_t g);

}  // namespace mvx::ct
