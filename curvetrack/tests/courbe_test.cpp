#include "curvetrack/courbe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/groups.hpp"
#include "curvetrack/params.hpp"

namespace ct = mvx::ct;
using ct::Point;

namespace {

using ct::testing::Record;
using ct::testing::records;

class CourbeTest : public ct::testing::RunFixture {
protected:
    // Tracks the given groups with step 1.
    void track(const std::vector<std::vector<Point>>& groups) {
        ct::ZSectionTable table;
        track(groups, table);
    }
    void track(const std::vector<std::vector<Point>>& groups, ct::ZSectionTable& table) {
        put("opt01", "1\r\n");
        ct::init_par();
        ct::init_groupes();
        for (int32_t g = 1; g <= 4; ++g) {
            for (const Point& p : groups[static_cast<size_t>(g - 1)]) ct::charger_point2(g, p);
        }
        ct::suivre_courbes(table, curve_path);
        curves = records(mvx::testing::read_file(curve_path));
        residue = records(get("residu.tmp"));
    }
    std::string curve_path;
    std::vector<Record> curves;
    std::vector<Record> residue;
};

Record end(float attribute) { return {99999.0f, 99999.0f, attribute}; }

TEST_F(CourbeTest, IsolatedPointIsDroppedAndAPieceWithoutStep) {
    track({{{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}, {}, {}, {}});
    EXPECT_EQ(curve_path, tmp.path() + "/c0");
    const std::vector<Record> want{{0, 0}, {0, 0, 0}, {1, 0, 0}, end(-1), {0, 0, 0}, end(1)};
    EXPECT_EQ(curves, want);
    // S came free after the backward piece; Q stays taken; the isolated
    // point is in no file.
    EXPECT_EQ(residue, (std::vector<Record>{{2, 0}, {0, 0, 0}}));
    EXPECT_FALSE(has("erreur.tmp"));
}

TEST_F(CourbeTest, TwoSolutionsNearerFirstOnAFallingMove) {
    for (float qz : {0.0f, 2.0f}) {
        SCOPED_TRACE(qz);
        reset();
        track({{{0, 0, 1}, {1, 1, qz}}, {}, {}, {{0.3f, 0.3f, 1}, {0.7f, 0.7f, 1}}});
        ASSERT_GE(curves.size(), 5u);
        const Record near{0.3f, 0.3f, 1}, far{0.7f, 0.7f, 1};
        EXPECT_EQ(curves[2], qz < 1 ? near : far);
        EXPECT_EQ(curves[3], qz < 1 ? far : near);
        EXPECT_EQ(curves[4], (Record{1, 1, qz}));
    }
}

TEST_F(CourbeTest, StepsAndTheFiveRule) {
    // The step to (2, 0, 6) is refused: more than 5 above C.
    track({{{0, 0, 0}, {1, 0, 0}, {2, 0, 6}}, {}, {}, {}});
    EXPECT_EQ(std::vector<Record>(curves.begin(), curves.begin() + 4),
              (std::vector<Record>{{0, 0}, {0, 0, 0}, {1, 0, 0}, end(-1)}));
    reset();
    // Within 5: the piece steps on and releases its last point.
    track({{{0, 0, 0}, {1, 0, 0}, {2, 0, 4}}, {}, {}, {}});
    EXPECT_EQ(std::vector<Record>(curves.begin(), curves.begin() + 5),
              (std::vector<Record>{{0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 4}, end(-1)}));
    EXPECT_EQ(residue.back(), (Record{2, 0, 4}));
}

TEST_F(CourbeTest, AMoveWithinTolEliminatesTheCrossingsOfBothOppositeGroups) {
    // The move (0, 2) -> (1, 2.05) changes y by less than 0.1 r: the points
    // of groups 3 and 4 in its box go (one too near P, one a solution),
    // those outside stay. The far point of group 3 sets the reference of
    // the uniqueness band, which then holds one point only.
    track({{{0, 2, 0}, {1, 2.05f, 0}},
           {},
           {{50, -10, 0}, {-0.05f, 2.02f, 0}, {-0.05f, 2.5f, 0}},
           {{0.6f, 1.95f, 0}, {0.6f, 2.6f, 0}}});
    EXPECT_EQ(std::vector<Record>(curves.begin(), curves.begin() + 4),
              (std::vector<Record>{{0, 0}, {0, 2, 0}, {1, 2.05f, 0}, end(-1)}));
    auto holds = [](const std::vector<Record>& v, const Record& r) {
        return std::find(v.begin(), v.end(), r) != v.end();
    };
    for (const Record& gone : {Record{-0.05f, 2.02f, 0}, Record{0.6f, 1.95f, 0}}) {
        EXPECT_FALSE(holds(curves, gone));
        EXPECT_FALSE(holds(residue, gone));
    }
    EXPECT_TRUE(holds(residue, Record{-0.05f, 2.5f, 0}));
    EXPECT_TRUE(holds(residue, Record{0.6f, 2.6f, 0}));
}

TEST_F(CourbeTest, UniquenessBandRefusesAStart) {
    // With the reference y = -1.2 (the lowest point of group 3) the band of
    // P = (0, 0) is y in [-0.201, 0.801], x in [-0.001, 1.001]: it holds one
    // point of group 3 and one of group 4, so the first curves start in
    // groups 3 and 4; once they have taken those points, P starts the last.
    track({{{0, 0, 0}, {1, 0, 0}},
           {},
           {{0.5f, 0.2f, 0}, {0.5f, -0.7f, 0}, {0.5f, -1.2f, 0}},
           {{0.7f, 0.5f, 0}, {0.7f, -0.4f, 0}}});
    const std::vector<Record> want{{0, 0},
                                   {0.5f, -1.2f, 0}, {0.5f, -0.7f, 0}, {0.5f, 0.2f, 0}, end(1), {0.5f, -1.2f, 0}, end(-1),
                                   {0.7f, -0.4f, 0}, {0.7f, 0.5f, 0}, end(-1), {0.7f, -0.4f, 0}, end(1),
                                   {0, 0, 0}, {1, 0, 0}, end(-1), {0, 0, 0}, end(1)};
    EXPECT_EQ(curves, want);
}

// A start that climbs 3 in height: with z-sections along it, the joined
// points go between its two points in height order; with too few of them
// to fill the height the start is refused.
TEST_F(CourbeTest, AStartJoinedThroughTheZSections) {
    const std::vector<std::vector<Point>> groups{{{0, 0, 0}, {1, 0, 3}}, {}, {}, {}};
    auto table_of = [](const std::vector<float>& heights) {
        ct::ZSectionTable t;
        for (float z : heights) t.entries.push_back({0.9f, 99999.0f, 0.0f, 0.0f, z, 0.0f});
        t.count = static_cast<int32_t>(heights.size());
        return t;
    };
    ct::ZSectionTable t = table_of({2.5f, 1.5f, 0.5f});
    track(groups, t);
    EXPECT_EQ(curves, (std::vector<Record>{{0, 0},
                                           {0, 0, 0}, {0.9f, 0, 0.5f}, {0.9f, 0, 1.5f}, {0.9f, 0, 2.5f}, {1, 0, 3},
                                           end(-1), {0, 0, 0}, end(1)}));
    // The points joined are taken.
    EXPECT_EQ(t.entries[0][0], 99999.0f);

    t = table_of({2.5f, 1.5f});
    track(groups, t);
    EXPECT_EQ(curves, (std::vector<Record>{{0, 0}}));
}

TEST_F(CourbeTest, EmptyGroups) {
    auto r = mvx::testing::run_in_child([&] { track({{}, {}, {}, {}}); });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("NIV:    0     X1 X2 Y1 Y2 Z      -1     -1     -1     -1      0\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(records(get("c0")), (std::vector<Record>{{0, 0}}));
    EXPECT_EQ(records(get("residu.tmp")), (std::vector<Record>{{2, 0}}));
}

TEST_F(CourbeTest, SearchesStartInTheirGroup) {
    ct::init_groupes();
    ct::charger_point2(3, Point{-5, -5, 0});
    ct::trier_groupes();
    EXPECT_EQ(ct::recherche_groupe(3, -10.0f), 500000);
    EXPECT_EQ(ct::recherche_groupe(1, 0.0f), 1);  // empty: its first index
    EXPECT_EQ(ct::recherche_groupe(2, 0.0f), 250000);
    EXPECT_EQ(ct::ordre_groupes(7), (std::array<int32_t, 5>{2, 3, 4, 1, 2}));
    EXPECT_EQ(ct::ordre_groupes(5), (std::array<int32_t, 5>{1, 2, 3, 4, 1}));
}

TEST_F(CourbeTest, BorderModeReadsTheBorderFiles) {
    put("bord.tmp", "");
    put("bordx1", ct::testing::border_file({{0, 0, 0}, {1, 0, 0}}));
    track({{{50, 50, 50}}, {}, {}, {}});
    EXPECT_EQ(std::vector<Record>(curves.begin(), curves.begin() + 3),
              (std::vector<Record>{{0, 0}, {0, 0, 0}, {1, 0, 0}}));
}

TEST_F(CourbeTest, BorderGroupPastItsRangeIsErrorHundred) {
    put("bord.tmp", "");
    std::vector<Point> many(250000, Point{1, 1, 1});
    put("bordx1", ct::testing::border_file(many));
    auto r = mvx::testing::run_in_child([&] { track({{}, {}, {}, {}}); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure lecture_b variable seg"), std::string::npos);
    EXPECT_TRUE(has("erreur.tmp"));
}

TEST_F(CourbeTest, AFileThatCannotBeWrittenStopsNamingIt) {
    for (const char* name : {"c0", "residu.tmp"}) {
        SCOPED_TRACE(name);
        // A directory in the way: the finished file cannot take its name.
        mvx::plat::make_directory(path(name));
        put(std::string(name) + "/keep", "");
        auto r = mvx::testing::run_in_child([&] { track({{{0, 0, 0}, {1, 0, 0}}, {}, {}, {}}); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(path(name) + ": "), std::string::npos) << r.err;
        mvx::plat::remove_file(path(std::string(name) + "/keep"));
        mvx::plat::remove_directory(path(name));
        // The stop came after the marker was taken: it stays behind,
        // naming the tracking.
        EXPECT_NE(get("erreur.tmp").find("@(#)courbe9\t1.4 4/28/98 MOLVEX  \"\r\n"), std::string::npos);
        mvx::plat::remove_file(path("erreur.tmp"));
    }
}

}  // namespace
