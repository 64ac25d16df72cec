// The chaining stage: every tracked curve of the curve file is read back,
// its two pieces joined into one polyline and thinned twice, then the
// curves are linked end to end into chains, closed or open, and the curve
// file is rewritten with one polyline per chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "curvetrack/points.hpp"
#include "curvetrack/zsection.hpp"

namespace mvx::ct {

inline constexpr int32_t kStorePoints = 200000;
inline constexpr int32_t kStoreCurves = 10000;
inline constexpr int32_t kThinningPoints = 100000;
inline constexpr int32_t kChainEntries = 10000;

// The curves of the stage: their points from index 1 in reading order,
// and per curve (from 1) its first and last index, its attribute and
// whether it is free (1) or in a chain (0).
struct CurveStore {
    std::vector<Point> points = std::vector<Point>(kStorePoints);
    std::vector<int32_t> first = std::vector<int32_t>(kStoreCurves);
    std::vector<int32_t> last = std::vector<int32_t>(kStoreCurves);
    std::vector<int32_t> attribute = std::vector<int32_t>(kStoreCurves);
    std::vector<uint8_t> available = std::vector<uint8_t>(kStoreCurves);
    int32_t count = 0;
    float header = 0.0f;  // the first value of the tracked file's header

    PointArray array() { return PointArray(points); }
    const Point& pt(int32_t i) const { return points[static_cast<size_t>(i - 1)]; }
};

// The whole stage on the file named by PATH.
void chainer_courbes(ZSectionTable& table, const std::string& path);

// Reads one tracked curve of the open file UNIT into raw(1..m): the
// forward piece 1..n, the backward piece n+1..m. m = 0 with the end flag
// set: no curve was left. False when the file ends inside a curve or a
// record cannot be read.
bool lire_courbe(int32_t unit, PointArray raw, int32_t& n, int32_t& m, int32_t& eof, int32_t& attribute);
// Reads, joins, thins and stores every curve of PATH.
void lecture(CurveStore& store, const std::string& path);
void liberer_courbes(CurveStore& store);
// Builds the chains and rewrites PATH.
void tri(CurveStore& store, ZSectionTable& table, const std::string& path);

// The curve to attach at B for a chain that starts at A: its near and far
// indices; false when none.
bool chercher_suite(const Point& b, CurveStore& store, float limit, int32_t& near, int32_t& far,
                    const ZSectionTable& table, float r, const Point& a);

// +1 or -1 from the first turn of the piece first..last (+1 for a piece
// of at most three points).
float orientation_morceau(int32_t first, int32_t last, ConstPointArray p);
// +1 when P1 -> P2 -> P3 turns left in xy, else -1.
float sens_virage(const Point& p1, const Point& p2, const Point& p3);
void distances_carre(const Point& p, const Point& q, float& dxy, float& d3);

}  // namespace mvx::ct
