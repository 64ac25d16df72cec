// Thinning of polylines, the in-place sort of point records on one
// coordinate, and segment lengths. No routine obtains storage.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "curvetrack/points.hpp"

namespace mvx::ct {

// Appends to OUT, after its first COUNT points, the kept points of
// first..last walked with STEP (+1 or -1): the first point, every anchor
// and the last. A point is dropped while it lies within TOL (3-D) of the
// chord from the anchor and the chord spans at most SPAN indices; SPAN 0
// keeps every point. False (the points that fitted appended) when OUT is
// too small or the range lies outside P.
bool eliminer_points(ConstPointArray p, int32_t first, int32_t last, int32_t step, float tol, int32_t span,
                     PointArray out, int32_t& count);
// The same rule with step +1, compacting P(1..n) in place.
bool eliminer_sur_place(PointArray p, int32_t& n, float tol, int32_t span);
// A chord is also refused when the segments it replaces are longer than
// MAXLEN in all; the distance test is on squares.
bool eliminer_longueur(PointArray p, int32_t& n, float tol, int32_t span, float maxlen);
// L(i) = 3-D length of segment i -> i+1, i = 1 .. n-1.
bool longueurs_segments(ConstPointArray p, int32_t n, std::span<float> l);
// L(from) + ... + L(to - 1).
bool somme_longueurs(int32_t from, int32_t to, std::span<const float> l, float& sum);

// Records first..last in ascending order of coordinate `column` (1 to 3),
// in place: median of three, partitions with the smaller part first, short
// ranges by straight insertion. Not stable; the order it leaves among
// equal keys is the tracking's tie-break.
void f3sort(PointArray records, int32_t first, int32_t last, int32_t column);
// Records of two reals; column 1 or 2, else nothing.
void f2sort(std::span<std::array<float, 2>> records, int32_t first, int32_t last, int32_t column);
// Keys with a parallel array of integers moved along.
void fsort_index(std::span<float> keys, std::span<int32_t> index, int32_t first, int32_t last);

}  // namespace mvx::ct
