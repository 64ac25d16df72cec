/*
 * Checks the joining of two points through a table of section end points sorted by falling height.
 * Small tables are built by hand, joined with relier_points or relier_extremites, and the
 * resulting list is compared with the points expected, from the highest down. The two routines
 * choose the same points, but the first also marks them as cleared in the table, so tests look at
 * the table as well as the list. Further tests cover the merging of solutions into a list, the
 * helper routines and the loading of the table from a file.
 */
#include "curvetrack/zsection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/params.hpp"

namespace ct = mvx::ct;
using ct::Point;
using ct::testing::Record;

namespace {

constexpr float C = 99999.0f;  // a cleared end point

// A table whose entries' last points are all cleared.
ct::ZSectionTable table_of(const std::vector<Point>& firsts) {
    ct::ZSectionTable t;
    for (const Point& p : firsts) t.entries.push_back({p.x, C, p.y, 0.0f, p.z, 0.0f});
    // The routines go by count rather than by the size of the entries, so the two must agree.
    t.count = static_cast<int32_t>(firsts.size());
    return t;
}

std::vector<Record> recs(const std::vector<Point>& pts) {
    std::vector<Record> r;
    for (const Point& p : pts) r.push_back({p.x, p.y, p.z});
    return r;
}

class ZSectionTest : public ct::testing::RunFixture {};

TEST_F(ZSectionTest, AnEmptyTableJoinsNothing) {
    ct::ZSectionTable t;
    // The list starts with a point in it, to show that the routines empty it even when they return
    // at once.
    ct::JoinList list{{1, 1, 1}};
    ct::relier_points({0, 0, 10}, {0, 0, 0}, t, list, 1.0f, 1);
    EXPECT_TRUE(list.empty());
    list = {{1, 1, 1}};
    ct::relier_extremites({0, 0, 10}, {0, 0, 0}, t, list, 1.0f, 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(ZSectionTest, AMoveWithinHalfAUnitClearsThePointsOnIt) {
    // |dz| exactly 0.5: the clearing pass of relier_points, nothing in
    // relier_extremites.
    const Point p{0, 0, 1}, q{2, 0, 0.5f};
    ct::ZSectionTable t = table_of({{1, 0, 0.75f}, {1, 0.5f, 0.7f}, {3, 0, 0.6f}});
    ct::JoinList list;
    ct::relier_extremites(p, q, t, list, 1.0f, 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(t.entries[0][0], 1.0f);
    ct::relier_points(p, q, t, list, 1.0f, 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(t.entries[0][0], C);     // on the move
    EXPECT_EQ(t.entries[1][0], 1.0f);  // 0.5 away from it
    EXPECT_EQ(t.entries[2][0], 3.0f);  // outside the key range
}

TEST_F(ZSectionTest, AWalkSkipsAFarPointAndEndsBelowTheBand) {
    // A falling move: the walk starts at the point nearest the chord, goes
    // down the table, skips (5, 5), stops below the band.
    const Point p{0, 0, 10}, q{0, 0.5f, 0};
    const std::vector<Point> firsts{{0, 0.2f, 12}, {0.1f, 0.1f, 8}, {5, 5, 6}, {0.2f, 0.3f, 4}, {0.1f, 0.3f, -1},
                                    {0.1f, 0.3f, -2}};
    ct::ZSectionTable t = table_of(firsts);
    ct::JoinList list;
    ct::relier_extremites(p, q, t, list, 1.0f, 0);
    // The radius is 1. The point at height 8 is 0.02 (squared, in the plane) from P and the one at
    // 4 is 0.08 from Q, so the walk starts at 8. It is nearer the higher end, hence the walk goes
    // down, and height -1 ends it.
    EXPECT_EQ(recs(list), recs({{0.1f, 0.1f, 8}, {0.2f, 0.3f, 4}}));
    EXPECT_EQ(t.entries[1][0], 0.1f);  // nothing cleared

    ct::relier_points(p, q, t, list, 1.0f, 0);
    EXPECT_EQ(recs(list), recs({{0.1f, 0.1f, 8}, {0.2f, 0.3f, 4}}));
    EXPECT_EQ(t.entries[1][0], C);
    EXPECT_EQ(t.entries[3][0], C);
    EXPECT_EQ(t.entries[2][0], 5.0f);
    // The points taken are gone for the next join.
    ct::relier_points(p, q, t, list, 1.0f, 0);
    // The point (5, 5, 6) is still in the table, but it is too far from both ends to start a walk.
    EXPECT_TRUE(list.empty());

    // A start nearer the lower point walks up the table; the list is
    // reversed, so that it still runs down from the higher point.
    t = table_of({{0, 0.2f, 12}, {0, 0.4f, 8}, {5, 5, 6}, {0, 0.45f, 4}, {0.1f, 0.3f, -1}});
    ct::relier_extremites(p, q, t, list, 1.0f, 0);
    // Now the point at height 4 is the nearest, 0.0025 from Q, so the walk climbs from 4 to 8 and
    // passes over the entry at 12, above the band.
    EXPECT_EQ(recs(list), recs({{0, 0.4f, 8}, {0, 0.45f, 4}}));
    // The same from the rising side.
    ct::relier_extremites(q, p, t, list, 1.0f, 0);
    EXPECT_EQ(recs(list), recs({{0, 0.4f, 8}, {0, 0.45f, 4}}));
}

TEST_F(ZSectionTest, AListOverAHundredPointsIsErrorHundred) {
    std::vector<Point> firsts;
    // Neighbours are 0.001 apart in x and all heights lie inside the band, so every point joins
    // and only the length of the list can stop the walk.
    for (int i = 0; i < 101; ++i) firsts.push_back({0.001f * i, 0.0f, 100.0f - 0.5f * i});
    for (bool chaining : {false, true}) {
        ct::ZSectionTable t = table_of(firsts);
        // The error ends the process with exit code 1, so the call runs in a child.
        auto r = mvx::testing::run_in_child([&] {
            ct::JoinList list;
            if (chaining) {
                ct::relier_extremites({0, 0, 101}, {0.2f, 0, 0}, t, list, 1.0f, 0);
            } else {
                ct::relier_points({0, 0, 101}, {0.2f, 0, 0}, t, list, 1.0f, 0);
            }
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find(chaining ? "procedure relier_extremites variable liste"
                                      : "procedure relier_points variable liste"),
                  std::string::npos)
            << r.out;
        // A hundred fit.
        firsts.pop_back();
        t = table_of(firsts);
        ct::JoinList list;
        ct::relier_extremites({0, 0, 101}, {0.2f, 0, 0}, t, list, 1.0f, 0);
        EXPECT_EQ(list.size(), 100u);
        // Brings the table back to 101 points for the second pass, with 49.5 still below the last
        // height of 50.5.
        firsts.push_back({0.1f, 0.0f, 49.5f});
    }
}

TEST_F(ZSectionTest, TheListGoesAroundTheSolutionsByHeight) {
    const ct::JoinList list{{0, 0, 8}, {0, 0, 6}, {0, 0, 4}};
    const Point l1 = list[0], l2 = list[1], l3 = list[2];
    const Point a7{1, 1, 7}, a5{1, 1, 5}, a3{1, 1, 3}, a9{1, 1, 9};
    struct Case {
        const char* what;
        ct::JoinList list;
        std::vector<Point> solutions;
        bool falling;
        std::vector<Point> want;
    };
    // A solution goes in after the list points that are not lower than it: with heights 8, 6, 4, a
    // solution at 5 follows two of them. Rising output is the falling one reversed. Three
    // solutions are treated like none. Two in the wrong order are kept in the order given, both
    // after the place of the first, so no list point is lost or repeated.
    const Case cases[] = {
        {"none, falling", list, {}, true, {l1, l2, l3}},
        {"none, rising", list, {}, false, {l3, l2, l1}},
        {"three, rising", list, {a7, a5, a3}, false, {l3, l2, l1}},
        {"one, falling", list, {a5}, true, {l1, l2, a5, l3}},
        {"one, rising", list, {a5}, false, {l3, a5, l2, l1}},
        {"one below every list point, falling", list, {a3}, true, {l1, l2, l3, a3}},
        {"one below every list point, rising", list, {a3}, false, {a3, l3, l2, l1}},
        {"one above every list point, falling", list, {a9}, true, {a9, l1, l2, l3}},
        {"two, falling", list, {a7, a5}, true, {l1, a7, l2, a5, l3}},
        {"two, rising", list, {a7, a5}, false, {l3, a5, l2, a7, l1}},
        {"two below every list point, falling", list, {a3, a3}, true, {l1, l2, l3, a3, a3}},
        {"two below every list point, rising", list, {a3, a3}, false, {a3, a3, l3, l2, l1}},
        {"two the wrong way round, falling", list, {a5, a7}, true, {l1, l2, a5, a7, l3}},
        {"an empty list", {}, {a7, a5}, true, {a7, a5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recs(ct::placer_solutions(c.list, c.solutions, c.falling)), recs(c.want));
    }
}

TEST_F(ZSectionTest, SmallRoutines) {
    ct::ZSectionTable t = table_of({{0, 0, 9}, {0, 0, 7}, {0, 0, 5}, {0, 0, 3}, {0, 0, 1}});
    EXPECT_EQ(ct::recherche_z(t, 10.0f), 1);
    // The bisection settles on entry 3 (height 5, the last one not below 4) and the result is one
    // entry earlier.
    EXPECT_EQ(ct::recherche_z(t, 4.0f), 2);
    EXPECT_EQ(ct::recherche_z(t, 0.0f), 3);
    // Counting stops at the first lower point, so the 7 after the 4 does not count.
    EXPECT_EQ(ct::rang_z({0, 0, 6}, {{0, 0, 8}, {0, 0, 6}, {0, 0, 4}, {0, 0, 7}}), 2);
    // The measure of a point against a move: from its nearer end when it
    // projects inside, 9999 otherwise, from Q for a move too short.
    EXPECT_FLOAT_EQ(ct::distance_corde({0, 0, 0}, {10, 0, 0}, {3, 1, 0}), 10.0f);
    EXPECT_EQ(ct::distance_corde({0, 0, 0}, {10, 0, 0}, {-1, 0, 0}), 9999.0f);
    // The move is only 0.05 long, so the distance is taken from Q: 1 + 1.
    EXPECT_FLOAT_EQ(ct::distance_corde({0, 0, 0}, {0.05f, 0, 0}, {1.05f, 1, 0}), 2.0f);
    const ct::BandeZ b = ct::bande_z({0, 0, 1}, {0, 0, 1}, 2.0f);
    EXPECT_EQ(b.r2, 4.0f);
    const ct::IntervalleCle k = ct::intervalle_cle({3, 1, 0}, {1, 5, 0}, 3);
    EXPECT_EQ(k.key, 2);
    EXPECT_EQ(k.lo, 1.0f);
    EXPECT_EQ(k.hi, 5.0f);
    EXPECT_EQ(ct::intervalle_cle({3, 1, 0}, {1, 5, 0}, 0).key, 0);
}

TEST_F(ZSectionTest, TheTableLoader) {
    ct::init_par();
    ct::ZSectionTable t;
    ct::lire_diffz(t);
    // The file does not exist yet, and the loader treats that as an empty table, not as an error.
    EXPECT_EQ(t.count, 0);
    put("diffz.res", ct::testing::section_file({{{1, 2, 9}, {3, 4, 8}}, {{5, 6, 7}}}));
    ct::lire_diffz(t);
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.entries[0], (std::array<float, 6>{1, 3, 2, 4, 9, 8}));
    // An entry holds both x, then both y, then both z. A section of one point fills both ends with
    // it.
    EXPECT_EQ(t.entries[1], (std::array<float, 6>{5, 5, 6, 6, 7, 7}));
}

}  // namespace
