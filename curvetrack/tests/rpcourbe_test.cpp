/*
 * Follows a new section as it is compared with the curves of the level before. Earlier curves are
 * read in chunks into a point table with one window per chunk, segments near a window of interest
 * are selected, and section points are flagged 0 when covered and 1 when not. The places where the
 * flag changes are then located and stored in groups, and the uncovered stretches are assembled
 * from them. The fixture prepares the shared parameters and the grid first, because the routines
 * read them as globals. Table limits end the process and are tested in a child.
 */
#include "curvetrack/rpcourbe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/carreau.hpp"
#include "curvetrack/decoupe.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"
#include "curvetrack/section.hpp"
#include "support/fichfuns.hpp"

namespace ct = mvx::ct;
using ct::Point;
using ct::testing::Record;
using ct::testing::records;

namespace {

// A point with this value in its coordinates separates one stretch from the next in tables and
// output, and also stands for no pending point.
constexpr float E = 99999.0f;

class RpcourbeTest : public ct::testing::RunFixture {
protected:
    // The base fixture has to come first, since init_par() reads files from the directory it sets
    // up. The grid is filled in before init_matrice(0) is called on it.
    void SetUp() override {
        RunFixture::SetUp();
        ct::init_par();
        ct::rep_para().niveau = 2;
        // A grid for the cell marks of the previous curves.
        ct::BclCar& b = ct::bcl_car();
        b.nx = 10;
        b.ny = 10;
        b.cote = 100.0f;
        b.x0 = -1.0f;
        b.y0 = -1.0f;
        ct::init_matrice(0);
    }
    // A curve of n points along x.
    static std::vector<Point> line(int32_t n) {
        // x equals the number of the point, so the tests can tell from a coordinate which points a
        // chunk holds. y alternates between 0.5 and 0, and z stays at 1.
        std::vector<Point> p;
        for (int32_t i = 1; i <= n; ++i) p.push_back({static_cast<float>(i), 0.5f * (i % 2), 1});
        return p;
    }
};

TEST_F(RpcourbeTest, ChunksShareTheirEndPoints) {
    put("c0", ct::testing::section_file({line(250)}));
    const int32_t unit = mvx::freeunit();
    int32_t st = 0;
    ct::ouvrir_binaire(unit, mvx::ctext(path("c0")), 1, st);
    ASSERT_EQ(st, 0);
    float h1 = 0.0f, h2 = 0.0f;
    // Two values stand before the points and must be read first, so that sectionce starts at the
    // first point.
    mvx::fio::read_unformatted(unit, h1, h2);
    std::vector<Point> chunk(200);
    // Kept outside the loop because it carries a point from one call to the next; it starts as the
    // separator, meaning none.
    Point pending{E, E, E};
    float zmin = 99999.0f, zmax = -99999.0f;
    std::vector<std::pair<float, float>> got;
    std::vector<int32_t> counts;
    int32_t eof = 0;
    while (eof == 0) {
        int32_t n = 0;
        ct::Window w;
        ct::sectionce(unit, chunk, n, eof, w, pending, 100, zmin, zmax);
        // A call may end without points, for instance when it only meets the end, and then chunk[n
        // - 1] must not be read.
        if (n == 0) continue;
        counts.push_back(n);
        got.push_back({chunk[0].x, chunk[static_cast<size_t>(n - 1)].x});
        EXPECT_EQ(w.xmin, chunk[0].x);
        EXPECT_EQ(w.xmax, chunk[static_cast<size_t>(n - 1)].x);
    }
    mvx::fio::close(unit);
    // 100 + 100 + 52 is 252 for 250 points, as points 100 and 199 are each stored twice, ending
    // one chunk and starting the next.
    EXPECT_EQ(counts, (std::vector<int32_t>{100, 100, 52}));
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{1, 100}, {100, 199}, {199, 250}}));
    EXPECT_EQ(zmin, 1.0f);
    EXPECT_EQ(zmax, 1.0f);
}

TEST_F(RpcourbeTest, ThePreviousLevelInWindowsAndTheResidualPoints) {
    ct::rep_para().sec_max = 100;
    std::vector<Point> c = line(250);
    // A point repeated within 0.001 is dropped with a console line.
    c.insert(c.begin() + 10, Point{11.0f, 0.5f, 1.0005f});
    // The second curve of 3 points makes a fourth window. The table should hold 252 points for the
    // first curve, 3 for the second and then 2 residual ones, 257 in total.
    put("c0", ct::testing::section_file({c, line(3)}));
    put("residu.tmp", ct::testing::framed(ct::testing::point_record(7, 7, 7) + ct::testing::point_record(8, 8, 8)));
    put("dbug.dat", "");
    // SetUp has already run init_par(), so it is repeated to notice dbug.dat, and niveau is set
    // again after it.
    ct::init_par();
    ct::rep_para().niveau = 2;
    ct::PreviousCurves prev;
    float zmin = 99999.0f, zmax = -99999.0f;
    // Failed expectations in a child would not reach this process, so each check has its own exit
    // code: 3 for the totals, 4 for the last window, 5 and 6 for the residual points.
    auto r = mvx::testing::run_in_child([&] {
        ct::gros_out(prev, zmin, zmax, false);
        if (prev.nwin != 4 || prev.count != 252 + 3 + 2) std::exit(3);
        // first and last hold places counted from 1 but are themselves indexed from 0. Entry 4,
        // just past the four windows, gives the range of the residual points.
        if (prev.first[3] != 253 || prev.last[3] != 255) std::exit(4);
        if (prev.first[4] != 256 || prev.last[4] != 257) std::exit(5);
        if (prev.points[255].x != 7.0f) std::exit(6);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("sectionce:point double  11 100\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nombre de fenetres: 4\nnombre de points: 257\n"), std::string::npos) << r.out;
    std::vector<Record> d = records(get("dessin.res"));
    // Two leading records, then six for each of the four windows. For the first window d[2] and
    // d[4] are opposite corners, (1, 0) and (100, 0.5), and d[7] is the separator.
    ASSERT_EQ(d.size(), 2u + 4 * 6);
    EXPECT_EQ(d[1], (Record{E, E, E, 999}));
    EXPECT_EQ(d[2], (Record{1, 0, 0}));
    EXPECT_EQ(d[4], (Record{100, 0.5f, 0}));
    EXPECT_EQ(d[7], (Record{E, E, E}));
}

TEST_F(RpcourbeTest, TablesAreTestedBeforeTheyAreStored) {
    ct::PreviousCurves prev;
    // One entry is free, so the first call fills the table exactly and the second must stop before
    // writing.
    prev.nwin = ct::kWindowCount - 1;
    ct::min_max(2, prev, 1, ct::Window{0, 0, 1, 1});
    EXPECT_EQ(prev.nwin, ct::kWindowCount);
    auto r = mvx::testing::run_in_child([&] { ct::min_max(2, prev, 1, ct::Window{0, 0, 1, 1}); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure min_max variable t_fen"), std::string::npos) << r.out;

    // 10,001 segments of one window near the window of interest.
    ct::PreviousCurves many;
    // Steps of 0.02 put the last point at 200.04, inside the window up to 201, so every segment is
    // a candidate.
    for (int32_t i = 1; i <= 10002; ++i) many.points[static_cast<size_t>(i - 1)] = {0.02f * i, 0.0f, 0.0f};
    many.count = 10002;
    many.nwin = 1;
    many.first[0] = 1;
    many.last[0] = 10002;
    many.windows[0] = ct::WindowEntry{0, 201, -1, 1};
    std::vector<ct::WindowEntry> boxes(ct::kPreviousPoints);
    // interet works from these boxes, so they must be computed after the points and ranges are
    // set.
    ct::boites_segments(many, boxes);
    std::vector<ct::SelectedSegment> sel;
    r = mvx::testing::run_in_child([&] { ct::interet(ct::Window{0, -1, 201, 1}, many, boxes, sel); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure interet variable xer"), std::string::npos) << r.out;
    // One point less leaves 10,000 segments, the largest number that is accepted.
    many.last[0] = 10001;
    ct::interet(ct::Window{0, -1, 201, 1}, many, boxes, sel);
    EXPECT_EQ(sel.size(), 10000u);
    // sel still holds the 10,000 segments of the call before, and the call must replace them, not
    // add to them. x = 50 is point 2500, where segment 2499 ends.
    ct::interet(ct::Window{50, -1, 60, 1}, many, boxes, sel);
    // The segments from x = 50 to x = 60 only.
    EXPECT_NEAR(sel.front().first, 2499, 1);
    EXPECT_NEAR(static_cast<double>(sel.size()), 501, 2);
}

TEST_F(RpcourbeTest, CoverageAndItsBorders) {
    // One previous segment from (0, 0) to (10, 0); a section crossing near
    // it from y = -5 to y = 5 at x = 5, covering distance 1.
    ct::PreviousCurves prev;
    prev.points[0] = {0, 0, 0};
    prev.points[1] = {10, 0, 0};
    prev.count = 2;
    prev.nwin = 1;
    prev.first[0] = 1;
    prev.last[0] = 2;
    prev.windows[0] = ct::WindowEntry{0, 10, 0, 0};
    std::vector<ct::WindowEntry> boxes(4);
    ct::boites_segments(prev, boxes);
    std::vector<ct::SelectedSegment> sel;
    ct::interet(ct::Window{4, -6, 6, 6}, prev, boxes, sel);
    ASSERT_EQ(sel.size(), 1u);
    const std::vector<Point> section{{5, -5, 0}, {5, -2, 0}, {5, -0.5f, 0}, {5, 0.5f, 0}, {5, 3, 0}, {12, 0, 0}};
    std::vector<int32_t> flags(6);
    // (5, -0.5) and (5, 0.5) are within 1 of the segment and get flag 0, while (5, -2) and (5, 3)
    // are 2 and 3 away and keep 1.
    ct::couverture(section, flags, 6, prev, sel, 1.0f, 1.0f, boxes);
    // (12, 0) lies 2 from the segment's end, outside the box and margin.
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 1, 0, 0, 1, 1}));
    // none becomes 1 only when no flag in the range is 1, that is, when the whole section is
    // covered.
    int32_t none = 0;
    ct::chercher_un(flags, 6, none);
    EXPECT_EQ(none, 0);
    ct::chercher_un(std::vector<int32_t>{0, 0}, 2, none);
    EXPECT_EQ(none, 1);

    // The transitions by bisection, into the groups of direction 1.
    ct::RepPara& rp = ct::rep_para();
    // s1_2 is the square of s1, which init_par() normally derives, so a change made here must set
    // both.
    rp.s1 = 1.0f;
    rp.s1_2 = 1.0f;
    rp.n_div = 12;
    ct::init_groupes();
    // Only the first five points are used. Their flags 1, 1, 0, 0, 1 change twice, between y = -2
    // and -0.5 and between 0.5 and 3, and the border lies at distance 1.
    std::vector<Point> t = ct::frontieres(section, flags, 5, 1, prev, boxes);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].y, -1.0f, 0.001f);
    EXPECT_NEAR(t[1].y, 1.0f, 0.001f);
    // last gives the next free place of a group, counted from 1. One point in group 1 moves it
    // from 1 to 2; group 2 starts at place 250000, which is points[249999].
    ct::PointGroups& g = ct::point_groups();
    EXPECT_EQ(g.last[0], 2);       // out of cover at y = 1: a first point, group 1
    EXPECT_EQ(g.last[1], 250001);  // into cover at y = -1: a last point, group 2
    EXPECT_NEAR(g.points[0].y, 1.0f, 0.001f);
    EXPECT_NEAR(g.points[249999].y, -1.0f, 0.001f);

    // The uncovered stretches.
    std::vector<int32_t> dense_flags{1, 1, 1, 1, 1};
    std::vector<Point> out = ct::assembler(section, dense_flags, flags, 5, t);
    // The two covered points vanish: the first stretch ends at the transition t[0], the second
    // starts at t[1], and a separator closes each.
    const std::vector<Point> want{section[0], section[1], t[0], {E, E, E}, t[1], section[4], {E, E, E}};
    ASSERT_EQ(out.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(out[k].x, want[k].x) << k;
        EXPECT_EQ(out[k].y, want[k].y) << k;
    }
}

TEST_F(RpcourbeTest, TheGroupOfATransitionAndItsLimit) {
    ct::init_groupes();
    // The first two arguments are the flags before and after, and the third is the direction,
    // which picks the pair of groups: 1 and 2 for direction 1, 3 and 4 for direction 2.
    ct::charger_groupe(0, 1, 2, 1, 2, 3);  // out of cover: group 3
    ct::charger_groupe(1, 0, 2, 4, 5, 6);  // into cover: group 4
    ct::PointGroups& g = ct::point_groups();
    EXPECT_EQ(g.last[2], 500001);
    EXPECT_EQ(g.last[3], 750001);
    // The next place would be 250000, where group 2 begins, so one more point must stop the run
    // instead of overwriting it.
    g.last[0] = 250000;  // 249,999 points in group 1
    auto r = mvx::testing::run_in_child([] { ct::charger_groupe(0, 1, 1, 1, 1, 1); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("subroutine charger_point2 var seg"), std::string::npos) << r.out;
}

TEST_F(RpcourbeTest, DensifyAndProfile) {
    const std::vector<Point> p{{0, 0, 0}, {3, 0, 0}, {3, 0.5f, 0}};
    std::vector<Point> out(10);
    std::vector<int32_t> flags(10);
    int32_t n = 0;
    ASSERT_TRUE(ct::densifier(p, 1, 3, 1.0f, out, n, flags));
    // 3 / 1 + 1 = 4 parts, then 0.5 / 1 + 1 = 1 part.
    EXPECT_EQ(n, 6);
    // Flag 1 marks the points taken from the input and 0 those added between them, at x = 0.75,
    // 1.5 and 2.25.
    EXPECT_EQ(std::vector<int32_t>(flags.begin(), flags.begin() + 6), (std::vector<int32_t>{1, 0, 0, 0, 1, 1}));
    EXPECT_EQ(out[1].x, 0.75f);
    std::vector<Point> small(5);
    // Six points do not fit into five, so the call reports false instead of writing past the end.
    EXPECT_FALSE(ct::densifier(p, 1, 3, 1.0f, small, n, flags));

    // Distances to the segment (0, 0) - (10, 0): a single hump peaks in
    // the middle; a profile that rises again after its peak has none.
    const std::vector<Point> prev{{0, 0, 0}, {10, 0, 0}};
    const std::vector<int32_t> segs{1};
    const std::vector<Point> hump{{1, 0, 0}, {2, 0.1f, 0}, {3, 0.3f, 0}, {4, 0.1f, 0}, {5, 0, 0}};
    float peak = 0.0f;
    int32_t k = 0;
    ct::profil_distances(hump, 5, prev, segs, peak, k);
    // The peak is a square, 0.3 x 0.3, and k is the place of the point counted from 1.
    EXPECT_FLOAT_EQ(peak, 0.09f);
    EXPECT_EQ(k, 3);
    // The distance falls to 0 at the third point and rises again to 0.29, so k is 0 even though
    // the second rise stays below the first peak.
    const std::vector<Point> twice{{1, 0, 0}, {2, 0.3f, 0}, {3, 0, 0}, {4, 0.29f, 0}, {5, 0, 0}};
    ct::profil_distances(twice, 5, prev, segs, peak, k);
    EXPECT_EQ(k, 0);
    // Flat: the peak index is the middle.
    const std::vector<Point> flat{{1, 0.1f, 0}, {2, 0.1f, 0}, {3, 0.1f, 0}, {4, 0.1f, 0}};
    ct::profil_distances(flat, 4, prev, segs, peak, k);
    EXPECT_EQ(k, 2);
}

TEST_F(RpcourbeTest, SmallRoutines) {
    const std::vector<Point> p{{1, 2, 0}, {1, 7, 0}, {3, 5, 0}};
    ct::Window w;
    // Only the first two points count: x is 1 for both and y runs from 2 to 7, so the margin of
    // 0.5 gives 0.5 to 1.5 and 1.5 to 7.5.
    ct::fenetre_section(p, 2, 0.5f, w, 1, 1);
    EXPECT_EQ(w.xmin, 0.5f);
    EXPECT_EQ(w.xmax, 1.5f);
    EXPECT_EQ(w.ymin, 1.5f);
    EXPECT_EQ(w.ymax, 7.5f);
    ct::fenetre_section(p, 3, 0.0f, w, 2, 1);
    EXPECT_EQ(w.xmax, 3.0f);
    EXPECT_EQ(w.ymax, 7.0f);
    // The range from 3 to 2 is written backwards, after a leading record that holds the number of
    // points, 2.
    ct::ecrire_fichier_points("$TMP/pts.res", p, 3, 2);
    EXPECT_EQ(records(get("pts.res")), (std::vector<Record>{{2, 0}, {3, 5, 0}, {1, 7, 0}}));
    auto r = mvx::testing::run_in_child([] {
        // -1 cannot be the integer part of a progress value here, so the first call differs from
        // it; the last call has to leave 9.
        int32_t stored = -1;
        ct::progression(stored, 10, 5.5f, 0.0f);
        ct::progression(stored, 10, 5.9f, 0.0f);  // same integer part: nothing
        const std::vector<float> a{0, 9}, b{0, 0};
        ct::progression(stored, 10, a, b, 2);
        if (stored != 9) std::exit(2);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace
