/*
 * Runs the point thinning, the segment lengths and the sorts on small arrays in memory and
 * compares what is left, and in what order. The routines take ranges that count from 1 and include
 * both ends, while the vectors are read here from 0. Most inputs carry their position in one
 * coordinate, so a list of that coordinate tells which points survived or moved.
 */
#include "curvetrack/elicour.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "support/trterror.hpp"

namespace ct = mvx::ct;
using ct::Point;

namespace {

// Only the first n entries count; the vectors are longer than the result and hold leftovers behind
// it.
std::vector<float> xs(const std::vector<Point>& p, int32_t n) {
    std::vector<float> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(p[static_cast<size_t>(i)].x);
    return v;
}

// x is the position from 0, so a kept value of 2 means point 3 of the range.
std::vector<Point> line(int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.push_back({float(i), 0, 0});
    return p;
}

TEST(Eliminer, ThinningCases) {
    struct Case {
        const char* what;
        std::vector<Point> pts;
        int32_t first, last, step;
        float tol;
        int32_t span;
        std::vector<float> kept;
    };
    // Both ends of a range are kept and the points between are tested against a chord. The middle
    // point at height 0.5 stays with tolerance 0.4 and goes with 0.6. The span limits how far a
    // chord may reach: 2 on five collinear points keeps 0, 2 and 4, while 10 keeps only the ends.
    // A range with first equal to last yields nothing.
    const Case cases[] = {
        {"first = last", line(5), 3, 3, 1, 0.01f, 10, {}},
        {"two points", line(5), 2, 3, 1, 0.01f, 10, {1, 2}},
        {"collinear", line(5), 1, 5, 1, 0.01f, 10, {0, 4}},
        {"step -1", line(5), 5, 1, -1, 0.01f, 10, {4, 0}},
        {"span 0 copies", line(5), 1, 5, 1, 0.01f, 0, {0, 1, 2, 3, 4}},
        {"span 1 keeps all", line(5), 1, 5, 1, 0.01f, 1, {0, 1, 2, 3, 4}},
        {"span 2 drops one in two", line(5), 1, 5, 1, 0.01f, 2, {0, 2, 4}},
        {"off the chord", {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}}, 1, 3, 1, 0.4f, 10, {0, 1, 2}},
        {"within the tolerance", {{0, 0, 0}, {1, 0.5f, 0}, {2, 0, 0}}, 1, 3, 1, 0.6f, 10, {0, 2}},
        // The chord back to the anchor is too short: the point is measured
        // against its end.
        {"degenerate chord", {{0, 0, 0}, {5, 0, 0}, {0.0001f, 0, 0}}, 1, 3, 1, 1.0f, 10, {0, 5, 0.0001f}},
        {"tolerance 0 keeps off-chord points", {{0, 0, 0}, {1, 0, 0}, {2, 0.001f, 0}, {3, 0, 0}}, 1, 4, 1, 0.0f, 10,
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker point stands for output already present; it must survive in front, and the
        // kept points follow it.
        std::vector<Point> out(8, Point{-1, -1, -1});
        int32_t count = 1;  // appended after what the output holds
        ASSERT_TRUE(ct::eliminer_points(c.pts, c.first, c.last, c.step, c.tol, c.span, out, count));
        EXPECT_EQ(count, 1 + static_cast<int32_t>(c.kept.size()));
        std::vector<float> got = xs(out, count);
        EXPECT_EQ(got[0], -1.0f);
        got.erase(got.begin());
        EXPECT_EQ(got, c.kept);
    }
    // Span 1 keeps all five points but only two fit: the call fails and count stays at the two
    // stored.
    std::vector<Point> small(2);
    int32_t count = 0;
    EXPECT_FALSE(ct::eliminer_points(line(5), 1, 5, 1, 0.01f, 1, small, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(ct::eliminer_points(line(5), 1, 6, 1, 0.01f, 1, small, count));
}

TEST(Eliminer, InPlaceForms) {
    mvx::reset_trterror();
    std::vector<Point> p = line(5);
    int32_t n = 5;
    ASSERT_TRUE(ct::eliminer_sur_place(p, n, 0.015f, 2));
    EXPECT_EQ(xs(p, n), (std::vector<float>{0, 2, 4}));
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)elicour\t1.6  4/1/99 MOLVEX");
    p = line(5);
    n = 5;
    // The last argument limits the chord length: from 0 the chord may reach 2 but not 3, which is
    // above 2.5, so 2 is kept and the next chord starts there.
    ASSERT_TRUE(ct::eliminer_longueur(p, n, 0.01f, 10, 2.5f));
    EXPECT_EQ(xs(p, n), (std::vector<float>{0, 2, 4}));
    n = 1;
    ASSERT_TRUE(ct::eliminer_sur_place(p, n, 0.01f, 2));
    EXPECT_EQ(n, 1);

    std::vector<float> l(4);
    // Entry i holds the distance from point i to the next, counting from 0: 5 for the 3-4-5
    // triangle, then 2. The sum from point 1 to point 3 is therefore 7, and from a point to itself
    // 0.
    ASSERT_TRUE(ct::longueurs_segments(std::vector<Point>{{0, 0, 0}, {3, 4, 0}, {3, 4, 2}}, 3, l));
    EXPECT_EQ(l[0], 5.0f);
    EXPECT_EQ(l[1], 2.0f);
    float sum = 0;
    ASSERT_TRUE(ct::somme_longueurs(1, 3, l, sum));
    EXPECT_EQ(sum, 7.0f);
    ASSERT_TRUE(ct::somme_longueurs(2, 2, l, sum));
    EXPECT_EQ(sum, 0.0f);
}

// Columns count from 1 for x, as in the sort calls.
std::vector<float> keys(const std::vector<Point>& p, int c) {
    std::vector<float> v;
    for (const Point& q : p) v.push_back(c == 1 ? q.x : (c == 2 ? q.y : q.z));
    return v;
}

TEST(F3sort, OrdersTheRange) {
    // Sorted, reversed, constant and mixed keys, some with many repeats, are each compared with
    // the standard library's order.
    std::vector<std::vector<float>> tables = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
        {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5},
        {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
        {5, 1, 4, 2, 3},  // under 11 records from the first index
        {9, -1, 7, 7, 2, 8, 0, 3, 3, 5, 6, 1, 4, 2, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, -3, 5, 5, 5, 2},
    };
    for (const auto& t : tables) {
        std::vector<Point> p;
        for (float k : t) p.push_back({0, k, 0});
        ct::f3sort(p, 1, static_cast<int32_t>(p.size()), 2);
        std::vector<float> want = t;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(keys(p, 2), want);
    }
    // Only the range moves; first >= last changes nothing.
    std::vector<Point> p{{5, 0, 0}, {4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    ct::f3sort(p, 2, 4, 1);
    EXPECT_EQ(keys(p, 1), (std::vector<float>{5, 2, 3, 4, 1}));
    ct::f3sort(p, 4, 2, 1);
    ct::f3sort(p, 3, 3, 1);
    EXPECT_EQ(keys(p, 1), (std::vector<float>{5, 2, 3, 4, 1}));
}

// z numbers the equal keys in input order. The sort is not stable: the two points with key 2 come
// out reversed, and this exact order is pinned.
TEST(F3sort, OrderAmongEqualKeys) {
    // Worked through the steps: the median of three puts 1a, 1b, 2b, 2a
    // and no later step moves them.
    std::vector<Point> p{{2, 0, 1}, {1, 0, 1}, {2, 0, 2}, {1, 0, 2}};
    ct::f3sort(p, 1, 4, 1);
    EXPECT_EQ(keys(p, 1), (std::vector<float>{1, 1, 2, 2}));
    EXPECT_EQ(keys(p, 3), (std::vector<float>{1, 2, 2, 1}));
}

TEST(F3sort, Variants) {
    std::vector<std::array<float, 2>> r{{3, 0}, {1, 1}, {2, 2}};
    ct::f2sort(r, 1, 3, 3);  // no such column
    EXPECT_EQ(r[0][0], 3.0f);
    ct::f2sort(r, 1, 3, 1);
    // The second value shows that whole rows move, not just the key column.
    EXPECT_EQ(r[0][1], 1.0f);
    EXPECT_EQ(r[2][0], 3.0f);
    std::vector<float> k{3, 1, 2};
    std::vector<int32_t> ix{30, 10, 20};
    ct::fsort_index(k, ix, 1, 3);
    // The indices travel with their keys, and both arrays are changed.
    EXPECT_EQ(ix, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(k, (std::vector<float>{1, 2, 3}));
}

}  // namespace
