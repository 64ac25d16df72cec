// The point groups of the tracker: one array of 1,000,000 points with an
// availability byte each, and four groups, ranges of that array. Group 1
// holds the first points of the X sections, group 2 their last points,
// groups 3 and 4 the same for the Y sections. While a group is filled,
// `last` is its next free index. Also the border points that the cutting
// compares the section ends with, and the bisection searches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "curvetrack/points.hpp"

namespace mvx::ct {

inline constexpr int32_t kGroupPoints = 1000000;
inline constexpr std::array<int32_t, 4> kGroupBases{1, 250000, 500000, 750000};

struct PointGroups {
    std::vector<Point> points = std::vector<Point>(kGroupPoints);        // zeroed
    std::vector<uint8_t> available = std::vector<uint8_t>(kGroupPoints);  // 1 available
    std::array<int32_t, 4> first{1, 250000, 500000, 750000};
    std::array<int32_t, 4> last{1, 250000, 500000, 750000};

    PointArray array() { return PointArray(points); }
};

PointGroups& point_groups();
// Every point zeroed and unavailable, the groups empty at their bases.
void reset_point_groups();

// The groups empty at their bases.
void init_groupes();
// Appends P to group g; a full group is error 100.
void charger_point2(int32_t g, const Point& p);

// The coordinate k (1 x, 2 y, 3 z) of a point.
inline float coord(const Point& p, int32_t k) { return k == 1 ? p.x : (k == 2 ? p.y : p.z); }

// The border points of one direction: the first file's points from index
// 1, then the second file's; `start` holds 1, the index after the first
// file and the index after the second. The ranges of the direction's
// coordinate over each file (99999 and -99999 for a file without points).
struct BorderPoints {
    std::vector<Point> points;
    std::array<int32_t, 3> start{1, 1, 1};
    std::array<float, 2> minimum{99999.0f, 99999.0f};
    std::array<float, 2> maximum{-99999.0f, -99999.0f};
};
// The two border files of direction d (bordx1, bordx2 or bordy1, bordy2 of
// the work files), each read whole; an absent file has no points. A file
// that cannot be read to its end stops the run naming it.
BorderPoints lire_bords(int32_t d);
// 1 when P lies within 0.02 in x, y and z of a point of border file e
// (1 first points, 2 last points) of direction d, else 0.
int32_t point_existe(const Point& p, const BorderPoints& b, int32_t e, int32_t d);

// Bisection on the coordinate `key` of pts[first..last], sorted ascending:
// an index from which a forward scan for `value` may start, never after
// the first point whose key is >= value, never before `first`.
int32_t recherche_bornee(ConstPointArray pts, int32_t first, int32_t last, int32_t key, float value);

}  // namespace mvx::ct
