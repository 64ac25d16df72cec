/*
 * Calls the plane geometry routines on inputs small enough to work out by hand and compares the
 * results: segment crossings, polynomial roots, windows, point tables, Bezier arcs, flattened
 * curves and distances. The routines mostly return through reference arguments, so a test declares
 * its outputs first and reads them after the call. Places passed to the table routines count from
 * 1, while the vectors and arrays checked here count from 0, so place 2 is read back as table[1].
 * Where a routine returns a bool, false means that a place or an output buffer was out of range.
 * Several distance results are squares, which the expected numbers show.
 */
#include "curvetrack/geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <vector>

#include "curvetrack/bezier.hpp"
#include "curvetrack/distance.hpp"
#include "platform/fortran.hpp"
#include "support/trterror.hpp"

namespace ct = mvx::ct;

namespace {

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { mvx::reset_trterror(); }
};

TEST_F(GeometryTest, SegmentIntersections) {
    // One row holds x and y of P1, P2, P3 and P4 in that order. t is the position along P1P2: the
    // diagonals in "crossing" meet at (1, 1), halfway from (0, 0) to (2, 2), so t is 0.5.
    struct Case {
        const char* what;
        float c[8];
        int32_t found;
        float t;  // checked when found
    };
    const Case cases[] = {
        {"crossing", {0, 0, 2, 2, 0, 2, 2, 0}, 1, 0.5f},
        {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, 0, 0},
        {"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, 0, 0},
        {"apart", {0, 0, 1, 0, 2, -1, 2, 1}, 0, 0},
        // P3 on P1P2: the crossing stays when the other segment goes on to
        // the side of the nudge, and is refused otherwise.
        {"touching at P3, kept", {0, 0, 2, 0, 1, 0, 1, 1}, 1, 0.5f},
        {"touching at P3, refused", {0, 0, 2, 0, 1, 0, 1, -1}, 0, 0},
        {"touching at P4, refused", {0, 0, 2, 0, 1, -1, 1, 0}, 0, 0},
        {"touching at P4, kept", {0, 0, 2, 0, 1, 1, 1, 0}, 1, 0.5f},
        // P1 on P3P4.
        {"touching at P1, refused", {0, 0, 0, 2, -1, 0, 1, 0}, 0, 0},
        {"touching at P1, kept", {0, 0, 0, -2, -1, 0, 1, 0}, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither expected value is -1, so a call that leaves found unwritten fails the check.
        int32_t found = -1;
        float t = -1;
        ct::intersection_segments(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7], found, t);
        EXPECT_EQ(found, c.found);
        // In rows without a crossing the 0 given for t is only filler and is not compared.
        if (c.found == 1) {
            EXPECT_NEAR(t, c.t, 1e-6);
        }
    }
    // The normal is the direction turned a quarter to the right and brought to length 1: (3, 4)
    // has length 5 and gives (4/5, -3/5).
    float nx = 0, ny = 0;
    ct::normale_droite(3, 4, nx, ny);
    EXPECT_FLOAT_EQ(nx, 0.8f);
    EXPECT_FLOAT_EQ(ny, -0.6f);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)droite\tMOLVEX");
}

TEST_F(GeometryTest, Roots) {
    std::array<float, 3> r{};
    int32_t n = 0;
    // With the three leading coefficients at 0 only the constant 5 is left. The count is then -1,
    // which differs from the 0 of an equation that has an unknown but no real root.
    ct::racines_cubique(0, 0, 0, 5, r, n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)poly23\tMOLVEX");
    ct::racines_cubique(0, 1, -3, 2, r, n);  // the quadratic (t-1)(t-2)
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(r[0], 2.0f);
    EXPECT_FLOAT_EQ(r[1], 1.0f);
    // t cubed = 8 has one real root, so only r[0] is compared; the other two entries may still
    // hold values from the call before.
    ct::racines_cubique(1, 0, 0, -8, r, n);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(r[0], 2.0f, 1e-5);
    // These are the coefficients of (t-1)(t-2)(t-3). The roots are sorted in a copy because their
    // order is not part of what is checked, and ASSERT stops the test before entries that were not
    // filled are read.
    ct::racines_cubique(1, -6, 11, -6, r, n);
    ASSERT_EQ(n, 3);
    std::array<float, 3> s = r;
    std::sort(s.begin(), s.end());
    // The angles of the second and third roots take 0.666 and 1.333 for 2/3
    // and 4/3 (the tracked curves are computed so), so the roots are near
    // 1, 2 and 3, not exact.
    EXPECT_NEAR(s[0], 1.0f, 2e-3);
    EXPECT_NEAR(s[1], 2.0f, 2e-3);
    EXPECT_NEAR(s[2], 3.0f, 2e-3);
    // A triple root is found, not lost to 0/0.
    ct::racines_cubique(1, -3, 3, -1, r, n);
    // The coefficients are those of (t-1) cubed. The cubic reports the repeated root three times,
    // unlike the quadratic below, which reports its double root once.
    ASSERT_EQ(n, 3);
    for (float v : r) EXPECT_NEAR(v, 1.0f, 1e-3);

    std::array<float, 2> q{};
    ct::racines_quadratique(1, 0, 1, q, n);
    EXPECT_EQ(n, 0);
    ct::racines_quadratique(1, -2, 1, q, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(q[0], 1.0f);
    // With a leading 0 the quadratic falls back to 2t - 1 = 0, so one root, 0.5, is expected and
    // there must be no division by the zero coefficient.
    ct::racines_quadratique(0, 2, -1, q, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(q[0], 0.5f);
    float c = 0;
    // A negative argument needs its sign handled apart, since a floating-point power with a
    // negative base and a fractional exponent gives NaN.
    ct::racine_cubique(-27, c);
    EXPECT_NEAR(c, -3.0f, 1e-5);
    ct::racine_cubique(0, c);
    EXPECT_EQ(c, 0.0f);
}

TEST_F(GeometryTest, Windows) {
    ct::Window w1, w2;
    // The point with a margin of 0.5 gives the window from 0 to 1 in x and y, which the checks
    // below rely on.
    ct::fenetre_point(ct::Point{0.5f, 0.5f, 0}, 0.5f, w1);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)fenetre\tMOLVEX");
    // The corners come in the wrong order, (2, 1) before (1, 0), and must be sorted into minimum
    // and maximum.
    ct::fenetre_coins(w2, 2, 1, 1, 0, 0);
    EXPECT_EQ(w2.xmin, 1.0f);
    EXPECT_EQ(w2.ymax, 1.0f);
    EXPECT_EQ(ct::fenetre_recouvre(w1, w2), 1);  // touching at x = 1
    ct::fenetre_coins(w2, 1.001f, 0, 2, 1, 0);
    EXPECT_EQ(ct::fenetre_recouvre(w1, w2), 0);
    // The edge x = 1 counts as inside, and z = 9 has no influence because a window is flat.
    EXPECT_EQ(ct::fenetre_contient_point(ct::Point{1, 0.5f, 9}, w1), 1);
    EXPECT_EQ(ct::fenetre_contient_point(ct::Point{1.001f, 0.5f, 0}, w1), 0);
    ct::Window big;
    // Widened by 1, the window runs from -1 to 2. The first argument of fenetre_contient is the
    // inner window, so swapping the two turns 1 into 0.
    ct::fenetre_agrandir(big, w1, 1);
    EXPECT_EQ(ct::fenetre_contient(w1, big), 1);
    EXPECT_EQ(ct::fenetre_contient(big, w1), 0);
    // The point is itself the corner (0, 0) of w1. The value expected is the distance to the
    // opposite corner (1, 1), not the 0 that a distance to the nearest edge would give.
    EXPECT_FLOAT_EQ(ct::fenetre_distance(w1, ct::Point{0, 0, 0}), std::sqrt(2.0f));

    std::vector<ct::Point> pts{{1, 5, 0}, {-2, 3, 0}, {4, -1, 0}};
    ct::Window b;
    // The range may run backwards, here from 3 to 1. x spans -2 to 4 and y spans -1 to 5, and the
    // margin of 0.5 is added on each side.
    ASSERT_TRUE(ct::fenetre_points(pts, 3, 1, 0.5f, b));
    EXPECT_EQ(b.xmin, -2.5f);
    EXPECT_EQ(b.ymin, -1.5f);
    EXPECT_EQ(b.xmax, 4.5f);
    EXPECT_EQ(b.ymax, 5.5f);
    // Place 4 is beyond the three points. The refused call has to leave b alone, since the table
    // checks that follow still count on its 4.5 and -1.5.
    EXPECT_FALSE(ct::fenetre_points(pts, 1, 4, 0, b));

    // Table entries keep the order xmin, xmax, ymin, ymax.
    std::array<ct::WindowEntry, 2> table{};
    // The last argument is a margin applied while storing: xmax 4.5 becomes 5.5 and ymin -1.5
    // becomes -2.5.
    ASSERT_TRUE(ct::fenetre_ranger(table, 2, b, 1));
    EXPECT_EQ(table[1].xmax, 5.5f);
    EXPECT_EQ(table[1].ymin, -2.5f);
    EXPECT_FALSE(ct::fenetre_ranger(table, 3, b, 1));
    ct::Window back;
    // A margin of -1 takes back the 1 added on storing, so the original window returns.
    ASSERT_TRUE(ct::fenetre_extraire(back, table, 2, -1));
    EXPECT_EQ(back.xmin, b.xmin);
    EXPECT_EQ(back.ymax, b.ymax);
    float x0, x1, y0, y1;
    ASSERT_TRUE(ct::fenetre_lire_table(x0, x1, y0, y1, table, 2, 0));
    EXPECT_EQ(x1, 5.5f);
    // Source and destination are the same table, entry 2 going to entry 1. The margin is 0, so
    // ymax is the stored 5.5 + 1 = 6.5.
    ASSERT_TRUE(ct::fenetre_transferer(table, 1, table, 2, 0));
    EXPECT_EQ(table[0].ymax, 6.5f);
    // The centre sets x and y only; z is preset to 7 to show that it survives.
    ct::Point c{0, 0, 7};
    ct::fenetre_centre(c, w1);
    EXPECT_EQ(c.x, 0.5f);
    EXPECT_EQ(c.z, 7.0f);
}

TEST_F(GeometryTest, PointAccessors) {
    std::vector<ct::Point> a(2), b(2);
    float x, y, z;
    ct::point_affecter(x, y, z, 1, 2, 3);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)point\tMOLVEX");
    // The value travels from x, y, z into place 2 of a, from there to place 1 of b, and then into
    // p. Reading 3 in p.z shows that each step used the right place.
    ASSERT_TRUE(ct::point_ranger3(a, 2, x, y, z));
    ASSERT_TRUE(ct::point_transferer(b, 1, a, 2));
    ct::Point p;
    ASSERT_TRUE(ct::point_extraire(p, b, 1));
    EXPECT_EQ(p.z, 3.0f);
    // Valid places are 1 to 2: 3 is too high for storing and as the source of a transfer, and 0 is
    // too low for reading.
    EXPECT_FALSE(ct::point_ranger(a, 3, p));
    EXPECT_FALSE(ct::point_lire(x, y, z, a, 0));
    EXPECT_FALSE(ct::point_transferer(b, 1, a, 3));
    ct::Point m;
    ct::point_milieu(m, ct::Point{0, 0, 0}, ct::Point{2, 4, 6});
    EXPECT_EQ(m.y, 2.0f);
}

TEST_F(GeometryTest, NearestPointOfAnArc) {
    ct::Point a, b, c;
    // The arc is written as a t² + b t + c. From the control points, a = P1 - 2 P2 + P3 gives y =
    // 0 - 2 + 0 = -2, and b = 2 (P2 - P1) gives x = 2.
    ct::bezier_coefficients(ct::Point{0, 0, 0}, ct::Point{1, 1, 0}, ct::Point{2, 0, 0}, a, b, c);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)bezier2\tMOLVEX");
    EXPECT_EQ(a.y, -2.0f);
    EXPECT_EQ(b.x, 2.0f);
    ct::Point p;
    float d = 0;
    // Above the apex: one real root, t = 0.5.
    ct::bezier_point_proche(a, b, c, ct::Point{1, 5, 0}, p, d);
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.y, 0.5f, 1e-5);
    // d is a square: the apex (1, 0.5) lies 4.5 below (1, 5), and 4.5 squared is 20.25.
    EXPECT_NEAR(d, 20.25f, 1e-3);
    // Below: three roots, the one inside is a farthest point, so the ends
    // decide; on a tie the end t = 1.
    ct::bezier_point_proche(a, b, c, ct::Point{1, -5, 0}, p, d);
    EXPECT_EQ(p.x, 2.0f);
    // From (1, -5) to the end (2, 0) the square is 1 + 25 = 26.
    EXPECT_NEAR(d, 26.0f, 1e-4);

    std::array<ct::Arc, 2> table{};
    ct::ArcTable t{table};
    ASSERT_TRUE(ct::bezier_ranger(a, b, c, t));
    ct::Point sa, sb, sc;
    ct::bezier_coefficients_segment(ct::Point{0, 10, 0}, ct::Point{2, 10, 0}, sa, sb, sc);
    ASSERT_TRUE(ct::bezier_ranger(sa, sb, sc, t));
    // The table has room for two arcs. The third is refused and sets full, and the two stored
    // before stay usable for the search below.
    EXPECT_FALSE(ct::bezier_ranger(sa, sb, sc, t));
    EXPECT_TRUE(t.full);
    // The point (1, 9) is 1 away from the straight arc at y = 10 and 8.5 from the apex of the
    // curve, so the second entry wins.
    ct::bezier_table_proche(table, 2, ct::Point{1, 9, 0}, p, d);
    EXPECT_NEAR(p.y, 10.0f, 1e-5);
    EXPECT_NEAR(d, 1.0f, 1e-4);
    // The third point leaves the line of the first two by 0.1, and the result is the square. In
    // the next call the second leg is at a right angle to the first, and 99999 comes back instead
    // of a measure.
    EXPECT_EQ(ct::bezier_plat(ct::Point{0, 0, 0}, ct::Point{1, 0, 0}, ct::Point{2, 0.1f, 0}), 0.01f);
    EXPECT_EQ(ct::bezier_plat(ct::Point{0, 0, 0}, ct::Point{1, 0, 0}, ct::Point{1, 1, 0}), 99999.0f);
}

TEST_F(GeometryTest, Flattening) {
    std::array<ct::Point, 8> buf{};
    ct::PolylineOut out{buf};
    ct::quad_flatten(ct::Point{0, 0, 0}, ct::Point{1, 0, 0}, ct::Point{2, 0, 0}, 0.01f, out);
    // quad_flatten writes no start point, so a straight curve gives just its end. The variant
    // ending in _from writes the start as well, which lets a caller chain curves without doubled
    // points.
    EXPECT_EQ(out.count, 1);
    EXPECT_EQ(buf[0].x, 2.0f);

    // Each PolylineOut keeps its own count, so a new one on the same buffer writes from the
    // beginning again.
    ct::PolylineOut curve{buf};
    ct::quad_flatten_from(ct::Point{0, 0, 0}, ct::Point{1, 1, 0}, ct::Point{2, 0, 0}, 0.01f, curve);
    // e = 0.125 at the top, 0.03125 for the halves, below 0.01 for quarters.
    EXPECT_EQ(curve.count, 5);
    EXPECT_EQ(buf[0].x, 0.0f);
    EXPECT_EQ(buf[4].x, 2.0f);
    EXPECT_FALSE(curve.full);

    // A tolerance of 0 ends: the output fills and says so.
    ct::PolylineOut zero{buf};
    ct::quad_flatten(ct::Point{0, 0, 0}, ct::Point{1, 1, 0}, ct::Point{2, 0, 0}, 0.0f, zero);
    EXPECT_EQ(zero.count, 8);
    EXPECT_TRUE(zero.full);

    ct::PolylineOut cubic{buf};
    ct::cubic_flatten_from(ct::Point{0, 0, 0}, ct::Point{1, 0, 0}, ct::Point{2, 0, 0}, ct::Point{3, 0, 0}, 0.01f,
                           cubic);
    EXPECT_EQ(cubic.count, 2);
    EXPECT_EQ(buf[1].x, 3.0f);

    // The point (9, 3) is past the end (4, 0), yet the result is 3 squared: the distance is to the
    // endless line, not to the segment.
    EXPECT_FLOAT_EQ(ct::dist2_point_droite(ct::Point{0, 0, 0}, ct::Point{4, 0, 0}, ct::Point{9, 3, 0}), 9.0f);
    EXPECT_FLOAT_EQ(ct::dist2_point_droite(ct::Point{0, 0, 0}, ct::Point{0.001f, 0, 0}, ct::Point{0.001f, 2, 0}),
                    4.0f);
}

TEST_F(GeometryTest, ClosedPolylineLimit) {
    auto smooth_start = [](float last_x) {
        std::vector<ct::Point> poly{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {last_x, 0, 0}};
        std::array<ct::Point, 64> buf{};
        std::array<ct::Arc, 16> arcs{};
        ct::PolylineOut out{buf};
        ct::ArcTable table{arcs};
        ct::bezier_lisser_table(poly, 4, out, 2, table);
        // EXPECT is needed here, as a failed ASSERT returns without a value and this lambda
        // returns a vector.
        EXPECT_FALSE(out.full);
        return std::vector<ct::Point>(buf.begin(), buf.begin() + out.count);
    };
    // Ends 0.09 apart (0.0081 squared): closed, the output starts at the
    // first midpoint and ends there again.
    auto closed = smooth_start(0.09f);
    EXPECT_EQ(closed.front().x, 0.5f);
    EXPECT_EQ(closed.back().x, 0.5f);
    EXPECT_EQ(closed.back().y, 0.0f);
    // 0.11 apart: open, from the first point to the last.
    auto open = smooth_start(0.11f);
    // 0.11 squared is 0.0121, so the limit for a closed line lies between that and 0.0081.
    EXPECT_EQ(open.front().x, 0.0f);
    EXPECT_EQ(open[1].x, 0.5f);
    EXPECT_EQ(open.back().x, 0.11f);
    // Two corners of two samples each, the ends and the first midpoint.
    EXPECT_EQ(open.size(), 2u + 4u + 1u);

    std::vector<ct::Point> two{{0, 0, 0}, {1, 0, 0}};
    std::array<ct::Point, 4> buf{};
    ct::PolylineOut out{buf};
    // Two points have no corner to round, so both come out unchanged.
    ct::bezier_lisser(two, 2, out, 0.01f, 0.01f);
    EXPECT_EQ(out.count, 2);
    std::vector<ct::Point> corner{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    std::array<ct::Point, 64> more{};
    ct::PolylineOut b{more};
    ct::bezier_lisser_b(corner, 3, b, 0.001f, 0.01f);
    EXPECT_FALSE(b.full);
    EXPECT_EQ(more[0].x, 0.0f);
    EXPECT_EQ(more[b.count - 1].y, 2.0f);
}

TEST_F(GeometryTest, DistanceTable) {
    const ct::Point p{0, 0, 0}, q{2, 0, 0};
    EXPECT_EQ(ct::produit_scalaire(ct::Point{1, 2, 3}, ct::Point{4, 5, 6}), 32.0f);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)distance\t1.10  12/22/98 MOLVEX");
    // distance_segment returns squares and counts z. The nearest place is held to the segment:
    // (-1, 1) is measured to P, giving 1 + 1 = 2.
    EXPECT_EQ(ct::distance_segment(p, q, ct::Point{-1, 1, 0}), 2.0f);  // before P
    EXPECT_EQ(ct::distance_segment(p, q, ct::Point{4, 0, 1}), 5.0f);   // beyond Q
    EXPECT_EQ(ct::distance_segment(p, q, ct::Point{1, 3, 4}), 25.0f);  // the foot
    EXPECT_EQ(ct::distance_segment(p, ct::Point{0.0005f, 0, 0}, ct::Point{0.0005f, 1, 0}), 1.0f);
    float t = 0;
    // The functions with xy in their name ignore z. Here the distance is to the end Q, 1 + 1 = 2,
    // but t still tells where the foot falls on the line, 3 / 2 = 1.5.
    EXPECT_EQ(ct::distance_segment_xy(p, q, ct::Point{3, 1, 9}, t), 2.0f);
    EXPECT_EQ(t, 1.5f);
    // A foot outside the segment gives 99999, so such a segment loses against one that has a foot.
    EXPECT_EQ(ct::distance_projection_xy(p, q, ct::Point{3, 1, 0}, t), 99999.0f);
    EXPECT_EQ(ct::distance_projection_xy(p, q, ct::Point{1, 1, 0}, t), 1.0f);
    // This variant holds t to the range 0 to 1 along with the distance, hence 1 here and 0 on the
    // other side.
    EXPECT_EQ(ct::distance_segment_xy_param(p, q, ct::Point{3, 1, 0}, t), 2.0f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(ct::distance_segment_xy_param(p, q, ct::Point{-3, 1, 0}, t), 10.0f);
    EXPECT_EQ(t, 0.0f);
    // Against the endless line the foot at x = 5 is allowed, with t = 5 / 2 = 2.5, and z adds its
    // share: 1 + 1 = 2.
    EXPECT_EQ(ct::distance_droite(p, q, ct::Point{5, 1, 1}, t), 2.0f);
    EXPECT_EQ(t, 2.5f);
    EXPECT_EQ(ct::distance2_pt(ct::Point{1, 1, 100}, 4, 5, -7), 25.0f);
    // Unlike the functions above, these two return the root and not the square: 5 from 9 + 16, and
    // 13 from 9 + 16 + 144.
    EXPECT_EQ(ct::distance_xy(p, ct::Point{3, 4, 12}), 5.0f);
    EXPECT_EQ(ct::distance_3d(p, ct::Point{3, 4, 12}), 13.0f);
    ct::Point v = ct::produit_vectoriel(ct::Point{1, 0, 0}, ct::Point{0, 1, 0});
    EXPECT_EQ(v.z, 1.0f);

    std::vector<ct::Point> line{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    int32_t i = -1;
    float d = 0;
    ASSERT_TRUE(ct::segment_proche(line, 1, 3, ct::Point{3, 1, 0}, i, d));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(d, 1.0f);
    // A range of one point contains no segment. The call still succeeds and reports this as number
    // 0.
    ASSERT_TRUE(ct::segment_proche(line, 2, 2, ct::Point{3, 1, 0}, i, d));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(ct::segment_proche_xy(line, 1, 4, ct::Point{3, 1, 0}, i, d));
    ct::Point foot;
    ASSERT_TRUE(ct::projection_proche_param(line, 1, 3, ct::Point{3, -1, 0}, i, d, foot));
    EXPECT_EQ(i, 2);  // the end of segment 1, parameter 1
    EXPECT_EQ(foot.x, 2.0f);
    ASSERT_TRUE(ct::projection_proche_xy(line, 1, 3, ct::Point{1, 1, 0}, i, d, foot));
    EXPECT_EQ(d, 1.0f);
    // The range runs backwards, but the number returned is still the place in the table: point 3
    // at (2, 2) is 0.5 away.
    ASSERT_TRUE(ct::point_proche_xy(line, 3, 1, ct::Point{2, 1.5f, 0}, i, d));
    EXPECT_EQ(i, 3);
    int32_t j = 0;
    std::vector<ct::Point> other{{5, 5, 0}, {1, 0.5f, 0}};
    // i numbers a segment of the first line and j a point of the second: (1, 0.5) is 0.5 above
    // segment 1, and the square is 0.25.
    ASSERT_TRUE(ct::segments_proches(line, 1, 3, other, 1, 2, i, j, d));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(d, 0.25f);

    std::vector<ct::Point> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    float deg = 0;
    // Points 2 to 4 give three turns of 90 degrees. Reaching 360 needs the fourth turn, at the
    // start point that the list repeats as its end.
    ASSERT_TRUE(ct::angle_total(square, 1, 5, deg));
    EXPECT_NEAR(deg, 360.0f, 0.1f);
}

}  // namespace
