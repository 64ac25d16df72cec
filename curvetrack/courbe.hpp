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
#include "curvetrack/zsection.hpp"

namespace mvx::ct {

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
