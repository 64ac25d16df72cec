/*
 * Cuts small hand-made section files into square grid cells and compares the result files, the
 * shared grid values and the point groups with values worked out by hand. Each test puts its input
 * in a fresh temporary directory, runs the set-up calls and then the cutter, and decodes what was
 * written. The state is process-wide, so a test that runs several cases resets it between them.
 * Cases that end the program run in a child process, where the exit code and the printed message
 * can be examined.
 */
#include "curvetrack/decoupe.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"

namespace ct = mvx::ct;
using ct::Point;
using ct::testing::border_file;
using ct::testing::section_file;
using mvx::testing::run_in_child;

namespace {

// The records of a typed direct file, as 32-bit words.
std::vector<std::vector<int32_t>> records(const std::string& bytes, size_t words) {
    // 160-byte header, the descriptor "003R \0" or "005I \0", the user block.
    const size_t data = 160 + 6 + 128;
    std::vector<std::vector<int32_t>> out;
    // Only whole records are taken: a tail shorter than one record is dropped, and a file that
    // ends before byte 294 gives an empty list.
    for (size_t at = data; at + 4 * words <= bytes.size(); at += 4 * words) {
        std::vector<int32_t> r(words);
        std::memcpy(r.data(), bytes.data() + at, 4 * words);
        out.push_back(r);
    }
    return out;
}
// The words pass through as integers and are turned back bit for bit, so the reals compared later
// are exactly those in the file.
std::vector<Point> points(const std::string& bytes) {
    std::vector<Point> out;
    for (const auto& r : records(bytes, 3)) {
        out.push_back(Point{std::bit_cast<float>(r[0]), std::bit_cast<float>(r[1]), std::bit_cast<float>(r[2])});
    }
    return out;
}
using Base = std::array<int32_t, 5>;
// The five integers, as the cases below show them: first and last record of a piece (from 1),
// column, row, and an end mark. The mark is 1 for the piece that starts a section, 2 for the one
// that ends it, 3 for a piece that does both and 0 for one in between.
std::vector<Base> bases(const std::string& bytes) {
    std::vector<Base> out;
    for (const auto& r : records(bytes, 5)) out.push_back({r[0], r[1], r[2], r[3], r[4]});
    return out;
}

class DecoupeTest : public ct::testing::RunFixture {
protected:
    // Cuts the X sections of a grid of side 10 at origin (0, 0).
    void cut_x(const std::vector<std::vector<Point>>& sections) {
        // The reset clears the records kept in memory but not the directory, so border files put
        // there before this call are still read. No opt01 is needed because the cell side is set
        // by hand after init_par.
        reset();
        put("diff1.sav", section_file(sections));
        ct::init_par();
        ct::bcl_car().cote = 10.0f;
        ct::init_groupes();
        // Starting from -1 shows that a count of 0, as for a section of one point, was really
        // stored by the call.
        std::array<int32_t, 2> b{-1, -1};
        ct::init_section(array, 1, b);
        base_count = b[0];
        // The result files are closed before the tests read them back.
        ct::fermer_decoupe();
    }
    std::vector<Point> array = std::vector<Point>(ct::kSectionPoints);
    int32_t base_count = 0;
};

// Exact comparison without tolerance: the inputs are chosen so that the interpolated crossings
// come out as whole numbers.
bool same(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST_F(DecoupeTest, CuttingCases) {
    struct Case {
        const char* what;
        std::vector<Point> section;
        std::vector<Point> recs;
        std::vector<Base> bases;
        // Column, then lowest and highest row of the section: " 1 1 4" is column 1, rows 1 to 4.
        std::string index;
    };
    // From (5, 1, 0) to (5, 35, 34) the lines y = 10, 20 and 30 are crossed, and z is
    // interpolated: at y = 10 it is 34 x 9/34 = 9. Neighbouring pieces share the crossing record,
    // so five records make four bases. A later point lying on a line is written twice, while a
    // first point on a line simply belongs to the higher cell. Below the origin the row comes from
    // the distance: y = -25 gives 2 + 1 = 3.
    const Case cases[] = {
        {"no crossing", {{5, 1, 0}, {5, 4, 3}}, {{5, 1, 0}, {5, 4, 3}}, {{1, 2, 1, 1, 3}}, " 1 1 1\r\n"},
        {"three lines between two points",
         {{5, 1, 0}, {5, 35, 34}},
         {{5, 1, 0}, {5, 10, 9}, {5, 20, 19}, {5, 30, 29}, {5, 35, 34}},
         {{1, 2, 1, 1, 1}, {2, 3, 1, 2, 0}, {3, 4, 1, 3, 0}, {4, 5, 1, 4, 2}},
         " 1 1 4\r\n"},
        {"a point on a grid line",
         {{5, 1, 0}, {5, 10, 9}, {5, 12, 9}},
         {{5, 1, 0}, {5, 10, 9}, {5, 10, 9}, {5, 12, 9}},
         {{1, 2, 1, 1, 1}, {2, 4, 1, 2, 2}},
         " 1 1 2\r\n"},
        {"first point on a grid line", {{5, 10, 0}, {5, 15, 0}}, {{5, 10, 0}, {5, 15, 0}}, {{1, 2, 1, 2, 3}},
         " 1 2 2\r\n"},
        {"one point", {{5, 1, 0}}, {{5, 1, 0}}, {}, " 1 1 1\r\n"},
        {"section on a column line", {{10, 1, 0}, {10, 2, 0}}, {{10, 1, 0}, {10, 2, 0}}, {{1, 2, 2, 1, 3}},
         " 2 1 1\r\n"},
        {"below the origin", {{5, -25, 0}, {5, -24, 0}}, {{5, -25, 0}, {5, -24, 0}}, {{1, 2, 1, 3, 3}},
         " 1 3 3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cut_x({c.section});
        auto recs = points(get("recx.res"));
        ASSERT_EQ(recs.size(), c.recs.size());
        for (size_t i = 0; i < recs.size(); ++i) EXPECT_TRUE(same(recs[i], c.recs[i])) << i;
        EXPECT_EQ(bases(get("basex.res")), c.bases);
        EXPECT_EQ(base_count, static_cast<int32_t>(c.bases.size()));
        EXPECT_EQ(get("indicex.res"), c.index);
        // A single point yields a record and an index line but no base, and nx is then expected to
        // be 1.
        EXPECT_EQ(ct::bcl_car().nx, c.bases.empty() ? 1 : c.bases[0][2]);
    }
}

// The first section gives records 1 to 3, its crossing at y = 10 included, so the second starts at
// record 4 and shares nothing with it. Group 1 collects the first points of the sections and group
// 2 the last points.
TEST_F(DecoupeTest, SectionsFollowOneAnotherAndFillTheGroups) {
    cut_x({{{5, 1, 0}, {5, 15, 14}}, {{15, 2, 1}, {15, 3, 1}}});
    EXPECT_EQ(bases(get("basex.res")), (std::vector<Base>{{1, 2, 1, 1, 1}, {2, 3, 1, 2, 2}, {4, 5, 2, 1, 3}}));
    EXPECT_EQ(get("indicex.res"), " 1 1 2\r\n 2 1 1\r\n");
    EXPECT_EQ(ct::bcl_car().nx, 2);
    const ct::PointGroups& g = ct::point_groups();
    // last holds the next free place, counted from 1, while points is indexed from 0. Group 1
    // starts at 1, so two points leave 3; group 2 starts at 250000 and ends at 250002. Group 3 is
    // untouched and still shows its start, 500000.
    EXPECT_EQ(g.last[0], 3);
    EXPECT_EQ(g.last[1], 250002);
    EXPECT_EQ(g.points[1].x, 15.0f);      // first point of the second section
    EXPECT_EQ(g.points[250000].y, 3.0f);  // its last point
    EXPECT_EQ(g.last[2], 500000);
}

// The border files must exist before the cut, since the ends of a section are compared with them
// while the groups are filled. Here the first end is dropped and the last is kept.
TEST_F(DecoupeTest, BorderEndsAreLeftOut) {
    put("bordx1", border_file({{5, 1.01f, 0.01f}, {7, 0, 0}}));
    put("bordx2", border_file({{5, 15.03f, 14}}));
    cut_x({{{5, 1, 0}, {5, 15, 14}}});
    const ct::PointGroups& g = ct::point_groups();
    EXPECT_EQ(g.last[0], 1);       // within 0.02 of a border point
    EXPECT_EQ(g.last[1], 250001);  // 0.03 away: kept

    ct::BorderPoints b = ct::lire_bords(1);
    // Starts count from 1 across both files, with a closing entry one past the end: bordx1 holds
    // points 1 and 2, bordx2 holds point 3, and 4 closes the list.
    EXPECT_EQ(b.start, (std::array<int32_t, 3>{1, 3, 4}));
    // The ranges are those of the direction's own coordinate (x here).
    EXPECT_EQ(b.minimum[0], 5.0f);
    EXPECT_EQ(b.maximum[0], 7.0f);
    EXPECT_EQ(b.minimum[1], 5.0f);
    ct::BorderPoints none = ct::lire_bords(2);
    EXPECT_TRUE(none.points.empty());
    // Without border files the minimum keeps 99999, and a search among no points answers 0.
    EXPECT_EQ(none.minimum[1], 99999.0f);
    EXPECT_EQ(ct::point_existe(Point{0, 0, 0}, none, 1, 2), 0);
}

TEST_F(DecoupeTest, BisectionStaysInItsRange) {
    std::vector<Point> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    // The answer is an index from 1: key 3.5 lies between points 4 and 5 and gives 4. It is not
    // always the nearest point, as the search for 9 shows.
    EXPECT_EQ(ct::recherche_bornee(pts, 1, 6, 1, 3.5f), 4);
    EXPECT_EQ(ct::recherche_bornee(pts, 1, 6, 1, -1.0f), 1);
    EXPECT_EQ(ct::recherche_bornee(pts, 1, 6, 1, 9.0f), 4);  // the steps run out
    // One or two points, or none: never before the first index.
    EXPECT_EQ(ct::recherche_bornee(pts, 5, 5, 1, 0.0f), 5);
    EXPECT_EQ(ct::recherche_bornee(pts, 5, 6, 1, 0.0f), 5);
    EXPECT_EQ(ct::recherche_bornee(pts, 5, 4, 1, 0.0f), 5);
}

TEST_F(DecoupeTest, GroupsAreBoundedByTheNextBase) {
    ct::init_groupes();
    // Setting the counters by hand avoids loading a quarter of a million points. Place 250000
    // belongs to group 2, so group 1 is full, whereas group 4 may still use place 1000000, the
    // last one.
    ct::point_groups().last[0] = 250000;  // 249,999 points from index 1
    ct::point_groups().last[3] = 1000000;
    ct::charger_point2(4, Point{4, 4, 4});
    EXPECT_EQ(ct::point_groups().points[999999].x, 4.0f);
    // The overflow ends the process, hence the child, which starts with the groups as filled here.
    auto r = run_in_child([] { ct::charger_point2(1, Point{1, 1, 1}); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("subroutine charger_point2 var seg"), std::string::npos);
    EXPECT_TRUE(has("erreur.tmp"));  // the marker stays behind
    auto r4 = run_in_child([] { ct::charger_point2(4, Point{1, 1, 1}); });
    EXPECT_EQ(r4.exit_code, 1);
}

TEST_F(DecoupeTest, CellFactor) {
    struct Case {
        const char* what;
        float r;
        std::vector<std::vector<Point>> x;
        int32_t n;
        const char* line;
    };
    const Case cases[] = {
        {"DX 500, DY 300, r 0.5", 0.5f, {{{100, 50, 0}, {100, 350, 0}}, {{600, 60, 0}}}, 20, " 0.5000000 20\r\n"},
        {"DX 3000, r 1", 1.0f, {{{0, 0, 0}, {0, 5, 0}}, {{3000, 0, 0}}}, 31, " 1.000000 31\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        put("opt01", std::to_string(c.r) + "\r\n");
        put("diff1.sav", section_file(c.x));
        put("diff2.sav", section_file({{{7, 9, 0}}}));
        ct::init_par();
        int32_t n = 0;
        ct::init_decoupe(array, n);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(get("decoupe.dat"), c.line);
        // The side is factor times r: 20 x 0.5 = 10 in the first case, which puts the origin at x0
        // = 100 - 10 = 90 and y0 = 9 - 10 = -1. The 9 is the y of the first point in diff2.sav.
        EXPECT_EQ(ct::bcl_car().cote, static_cast<float>(c.n) * c.r);
        EXPECT_EQ(ct::bcl_car().x0, c.x[0][0].x - ct::bcl_car().cote);
        EXPECT_EQ(ct::bcl_car().y0, 9.0f - ct::bcl_car().cote);
    }
    // A factor given is kept; an empty Y file takes y0 from the X file's
    // first point, and two empty files give -cote.
    reset();
    put("opt01", "2\r\n");
    put("diff1.sav", section_file({{{3, 4, 0}}}));
    put("diff2.sav", section_file({}));
    int32_t n = 5;
    ct::init_decoupe(array, n);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ct::bcl_car().y0, 4.0f - 10.0f);
    // The reset leaves opt01 and the empty diff2.sav on disk and n is still 5, so the side is
    // again 5 x 2 = 10.
    reset();
    put("diff1.sav", section_file({}));
    // With no point to read, the origin comes from what the buffer holds, so a zeroed one is
    // passed instead of array, which earlier calls have used.
    std::vector<Point> zeroed(ct::kSectionPoints);
    ct::init_decoupe(zeroed, n);
    EXPECT_EQ(ct::bcl_car().x0, -10.0f);
    EXPECT_EQ(ct::bcl_car().y0, -10.0f);
}

TEST_F(DecoupeTest, BadInputStopsBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string opt01, diff1, diff2, bordy2;
        std::string named;
    };
    const std::string good = section_file({{{1, 1, 0}, {1, 2, 0}}});
    std::string damaged = good;
    damaged[damaged.size() - 2] = 0x05;  // the closing length byte of the separator
    // An empty string means that the file is not created. The border file is cut to 9 bytes: the
    // file mark, a length byte and 7 of the 12 data bytes.
    const Case cases[] = {
        {"no opt01", "", good, good, "", "/opt01: file not found"},
        {"r = 0", "0\r\n", good, good, "", "/opt01 must be above 0"},
        {"no diff1.sav", "1\r\n", "", good, "", "/diff1.sav: file not found"},
        {"damaged diff2.sav", "1\r\n", good, damaged, "", "/diff2.sav: damaged"},
        {"damaged border file", "1\r\n", good, good, border_file({{1, 1, 1}}).substr(0, 9), "/bordy2: damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one directory, so a file left by an earlier case would hide the absence
        // being tested.
        for (const char* f : {"opt01", "diff1.sav", "diff2.sav", "bordy2", "decoupe.dat"}) mvx::plat::remove_file(path(f));
        if (!c.opt01.empty()) put("opt01", c.opt01);
        if (!c.diff1.empty()) put("diff1.sav", c.diff1);
        if (!c.diff2.empty()) put("diff2.sav", c.diff2);
        if (!c.bordy2.empty()) put("bordy2", c.bordy2);
        auto r = run_in_child([] {
            ct::init_par();
            ct::verifier_entrees();
            std::vector<Point> p(ct::kSectionPoints);
            int32_t n = 0;
            ct::init_decoupe(p, n);
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(has("decoupe.dat"));
    }
}

// A failure at either stage, writing or renaming, must leave the old content whole and no
// temporary file behind. The fault is set inside the child, so it ends with that process.
TEST_F(DecoupeTest, AFailedWriteOfTheStepFileKeepsTheOldOne) {
    put("opt01", "1\r\n");
    put("diff1.sav", section_file({{{3, 4, 0}}}));
    put("diff2.sav", section_file({{{3, 4, 0}}}));
    put("decoupe.dat", "old\r\n");
    for (auto op : {mvx::plat::FileOp::Write, mvx::plat::FileOp::Rename}) {
        auto r = run_in_child([&] {
            mvx::plat::inject_file_fault(op, 1, 28);
            std::vector<Point> p(ct::kSectionPoints);
            int32_t n = 0;
            ct::init_decoupe(p, n);
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(path("decoupe.dat") + ": "), std::string::npos) << r.err;
        EXPECT_EQ(get("decoupe.dat"), "old\r\n");
        for (const std::string& name : mvx::plat::list_directory(tmp.path()))
            EXPECT_EQ(name.find("decoupe.dat.tmp"), std::string::npos) << name;
    }
}

TEST_F(DecoupeTest, LongSectionIsErrorHundred) {
    // One point above the limit is enough, and the check of the inputs already stops on it, before
    // any cutting. This message goes to standard output, unlike the file errors, which go to
    // standard error.
    std::vector<Point> longer(ct::kSectionPoints + 1, Point{1, 1, 1});
    put("diff1.sav", section_file({longer}));
    put("diff2.sav", section_file({}));
    auto r = run_in_child([] {
        ct::init_par();
        ct::verifier_entrees();
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure init_section variable sec"), std::string::npos) << r.out;
}

}  // namespace
