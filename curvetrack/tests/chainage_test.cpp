/*
 * Checks the chaining of tracked curves: reading a curve file into a store, joining curves whose
 * ends lie close, and rewriting the file. Reading turns the two pieces tracked from a common start
 * into one thinned polyline; the second step takes the stored curves, grows chains at their ends
 * and writes them closed or open, each with an end record. Some tests fill the store by hand to
 * reach the second step alone, others run the whole through chainer_courbes(). The distances are
 * chosen for r = 1, and stops are observed in child processes.
 */
#include "curvetrack/chainage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctfixture.hpp"
#include "curvetrack/params.hpp"
#include "platform/os.hpp"

namespace ct = mvx::ct;
using ct::Point;
using ct::testing::point_record;
using ct::testing::Record;
using ct::testing::records;

namespace {

constexpr float E = 99999.0f;
// The record that ends a curve: only its third value carries data, the attribute.
Record end(float v) { return {E, E, v}; }

// A tracked curve as tracking writes it: the forward piece, its end
// record with the attribute, the backward piece, its end record.
struct Tracked {
    // Both pieces begin at the same start point and run away from it, so joining them means
    // reversing the backward one.
    std::vector<Point> forward;
    float attribute;
    std::vector<Point> backward;
};
std::string tracked_file(const std::vector<Tracked>& curves) {
    std::string r;
    for (const Tracked& c : curves) {
        for (const Point& p : c.forward) r += point_record(p.x, p.y, p.z);
        r += point_record(E, E, c.attribute);
        for (const Point& p : c.backward) r += point_record(p.x, p.y, p.z);
        // The backward piece ends with the opposite sign, so the attribute of the joined curve is
        // the one after the forward piece.
        r += point_record(E, E, -c.attribute);
    }
    return ct::testing::framed(r);
}

class ChainageTest : public ct::testing::RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Set after the base set-up, so that nothing there can replace it.
        ct::rep_para().r = 1.0f;
    }
    // The store of the curves of the file c0.
    ct::CurveStore read(const std::vector<Tracked>& curves) {
        put("c0", tracked_file(curves));
        ct::CurveStore s;
        ct::lecture(s, path("c0"));
        return s;
    }
    // first and last are positions counted from 1, both included, whereas the arrays holding them
    // count from 0, hence k - 1.
    std::vector<std::vector<Point>> stored(const ct::CurveStore& s) {
        std::vector<std::vector<Point>> out;
        for (int32_t k = 1; k <= s.count; ++k) {
            std::vector<Point> c;
            for (int32_t i = s.first[k - 1]; i <= s.last[k - 1]; ++i) c.push_back(s.pt(i));
            out.push_back(c);
        }
        return out;
    }
    // Chains the curves given as stored polylines with their attributes;
    // the records of the rewritten file after its two leading ones.
    std::vector<Record> chain(const std::vector<std::pair<std::vector<Point>, int32_t>>& curves) {
        // Fills the store the way reading leaves it: points packed from position 1 on, each curve
        // starting right after the last point of the one before.
        ct::CurveStore s;
        int32_t next = 1;
        for (const auto& [pts, attribute] : curves) {
            ++s.count;
            s.first[s.count - 1] = next;
            for (const Point& p : pts) s.points[static_cast<size_t>(next++ - 1)] = p;
            s.last[s.count - 1] = next - 1;
            s.attribute[s.count - 1] = attribute;
        }
        // Makes the curves available before chaining; the zeros checked after tri() then show that
        // each of them was taken.
        ct::liberer_courbes(s);
        ct::ZSectionTable table;
        ct::tri(s, table, path("c0"));
        std::vector<Record> r = records(get("c0"));
        EXPECT_EQ(std::vector<Record>(r.begin(), r.begin() + 2), (std::vector<Record>{{0, 0, 0}, end(E)}));
        for (int32_t k = 1; k <= s.count; ++k) EXPECT_EQ(s.available[k - 1], 0) << "curve " << k;
        return std::vector<Record>(r.begin() + 2, r.end());
    }
};

// Exact comparison of floats: reading may drop or reorder points but must not alter a coordinate.
bool same(const std::vector<Point>& a, const std::vector<Point>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    }
    return true;
}

TEST_F(ChainageTest, ReadingJoinsTheTwoPieces) {
    // A backward piece of the start point alone: the start point once.
    ct::CurveStore s = read({{{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, 1, {{0, 0, 0}}}});
    ASSERT_EQ(s.count, 1);
    EXPECT_TRUE(same(stored(s)[0], {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
    EXPECT_EQ(s.attribute[0], 1);

    // Both pieces longer, span 0: from the far end of the backward piece to
    // that of the forward piece, the start point twice.
    s = read({{{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, -1, {{0, 0, 0}, {-1, 0, 0}, {-2, 1, 0}}},
              {{{5, 5, 0}, {6, 5, 0}}, 1, {{5, 5, 0}}}});
    ASSERT_EQ(s.count, 2);
    EXPECT_TRUE(same(stored(s)[0], {{-2, 1, 0}, {-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
    EXPECT_EQ(s.attribute[0], -1);
    EXPECT_TRUE(same(stored(s)[1], {{5, 5, 0}, {6, 5, 0}}));
    // The first curve fills positions 1..6, three points from each piece with the start point
    // counted twice, so the second begins at 7.
    EXPECT_EQ(s.first[1], 7);

    // The first passes drop the points on the chord (tolerance 0).
    s = read({{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}}, 1, {{0, 0, 0}}}});
    // (1, 0, 0) lies on the chord from (0, 0, 0) to (2, 0, 0) and goes; (2, 0, 0) is the corner
    // towards (3, 1, 0) and stays.
    EXPECT_TRUE(same(stored(s)[0], {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}}));

    // A span: the second pass thins within 0.005.
    ct::rep_para().nmax = 5;
    // nmax = 5 provides the span. The second point is 0.001 off its chord: tolerance 0 alone would
    // keep it, 0.005 drops it.
    s = read({{{{0, 0, 0}, {1, 0.001f, 0}, {2, 0, 0}, {3, 1, 0}}, 1, {{0, 0, 0}}}});
    EXPECT_TRUE(same(stored(s)[0], {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}}));

    s = read({});
    EXPECT_EQ(s.count, 0);
}

// Reads and rewrites in one call with nothing to chain: what remains is the origin and an end
// record whose attribute is 99999.
TEST_F(ChainageTest, AFileWithoutCurvesKeepsItsTwoLeadingRecords) {
    put("c0", tracked_file({}));
    ct::ZSectionTable table;
    ct::chainer_courbes(table, path("c0"));
    EXPECT_EQ(records(get("c0")), (std::vector<Record>{{0, 0, 0}, end(E)}));
}

TEST_F(ChainageTest, ALastCurveCutShortStopsNamingTheFile) {
    // The records are two forward points, an end, one backward point and an end; the cuts take
    // them off the tail.
    std::string cut = tracked_file({{{{0, 0, 0}, {1, 0, 0}}, 1, {{0, 0, 0}}}});
    // Drop the last end record.
    cut.erase(cut.size() - 1 - 14, 14);
    // The first content stops after the backward point. The second loses that point too and gets
    // its closing byte back, so the backward piece is missing altogether. Both must count as
    // damage, not as a shorter curve.
    for (const std::string& content : {cut, cut.substr(0, cut.size() - 1 - 14) + "\x82"}) {
        put("c0", content);
        auto r = mvx::testing::run_in_child([&] {
            ct::CurveStore s;
            ct::lecture(s, path("c0"));
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(path("c0") + ": damaged"), std::string::npos) << r.err;
    }
}

// Chaining run on its own takes the marker under its own name; a curve
// file that is not there stops it, the marker left behind.
TEST_F(ChainageTest, AMissingCurveFileStopsWithTheMarkerNamingTheChaining) {
    // c0 is not created here. The marker must be taken before the file is opened, as its text is
    // still found after the stop.
    auto r = mvx::testing::run_in_child([&] {
        ct::ZSectionTable table;
        ct::chainer_courbes(table, path("c0"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(path("c0")), std::string::npos) << r.err;
    EXPECT_NE(get("erreur.tmp").find("@(#)chainage\t1.7 4/1/99 MOLVEX  \"\r\n"), std::string::npos) << get("erreur.tmp");
}

// Attribute -1 has a curve written in reverse. The third case turns right as stored, (2, 0.5) x
// (0, -1.5) = -3, so its reverse turns left and gets 1. The fourth turns left as stored, so its
// reverse gets -1. The open chains here end with 1.
TEST_F(ChainageTest, ChainsCloseOrStayOpen) {
    struct Case {
        const char* what;
        // Store order matters: it decides between equal distances.
        std::vector<std::pair<std::vector<Point>, int32_t>> curves;
        std::vector<Record> want;
    };
    // A gap of 2 still closes here, one of 10 does not. In the case grown from its far end only,
    // (5, 0, 0) is 1 from (6, 0, 0) and 5 from (10, 0, 0), so the second curve is joined reversed.
    // In the case of xy and 3-D choices, the curve at z = 10 is nearer in xy, 1 against 1.5, but
    // 10.05 away in space, so the other one is attached.
    const Case cases[] = {
        {"one curve closed within the limit: its first point again",
         {{{{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {1, 1, 0}}, 1}},
         {{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {1, 1, 0}, {0, 0, 0}, end(1)}},
        {"closed, the two ends one point in 3-D: not repeated",
         {{{{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {0, 0, 0.0002f}}, 1}},
         {{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {0, 0, 0.0002f}, end(1)}},
        {"a right turn, attribute -1: taken reversed",
         {{{{1, 1, 0}, {3, 1.5f, 0}, {3, 0, 0}, {0, 0, 0}}, -1}},
         {{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {1, 1, 0}, {0, 0, 0}, end(1)}},
        {"a left turn in the tracked direction is -1 when written reversed",
         {{{{0, 0, 0}, {3, 0, 0}, {3, 1.5f, 0}, {1, 1, 0}}, -1}},
         {{1, 1, 0}, {3, 1.5f, 0}, {3, 0, 0}, {0, 0, 0}, {1, 1, 0}, end(-1)}},
        {"grown from its far end only: open, written from its start",
         {{{{0, 0, 0}, {5, 0, 0}}, 1}, {{{10, 0, 0}, {6, 0, 0}}, 1}},
         {{0, 0, 0}, {5, 0, 0}, {6, 0, 0}, {10, 0, 0}, end(1)}},
        {"grown from its start as well: written from the outermost point",
         {{{{0, 0, 0}, {5, 0, 0}}, 1}, {{{-5, 0, 0}, {-2, 1, 0}, {0, 0, 0}}, 1}},
         {{-5, 0, 0}, {-2, 1, 0}, {0, 0, 0}, {5, 0, 0}, end(1)}},
        {"equal distances: the earlier curve, and its first point",
         {{{{0, 0, 0}, {4, 0, 0}}, 1}, {{{4, 1, 0}, {6, 5, 0}, {4, -1, 0}}, 1}, {{{4, -1, 0}, {9, -9, 0}}, 1}},
         {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {6, 5, 0}, {4, -1, 0}, {9, -9, 0}, end(1)}},
        {"the start nearer than both choices: nothing attached, closed",
         {{{{0, 0, 0}, {2, 0, 0}}, 1}, {{{2, 2.1f, 0}, {2, 9, 0}}, 1}},
         {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, end(1), {2, 2.1f, 0}, {2, 9, 0}, end(1)}},
        {"xy and 3-D choices on two curves: the 3-D choice",
         {{{{0, 0, 0}, {5, 0, 0}}, 1}, {{{6, 0, 10}, {9, 0, 10}}, 1}, {{{5, 1.5f, 0}, {5, 8, 0}}, 1}},
         {{0, 0, 0}, {5, 0, 0}, {5, 1.5f, 0}, {5, 8, 0}, end(1), {6, 0, 10}, {9, 0, 10}, end(1)}},
        {"a coinciding end is not repeated",
         {{{{0, 0, 0}, {5, 0, 0}}, 1}, {{{5, 0, 0}, {6, 1, 0}, {9, 0, 0}}, 1}},
         {{0, 0, 0}, {5, 0, 0}, {6, 1, 0}, {9, 0, 0}, end(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Curves that are not attached follow as chains of their own. Where the start is nearer,
        // (2, 0, 0) lies 2 from its own start and 2.1 from the other curve, so it closes and the
        // other is written after it.
        EXPECT_EQ(chain(c.curves), c.want);
    }
}

TEST_F(ChainageTest, AFailedRewriteStopsNamingTheFile) {
    // A directory in the way: the rewritten file cannot take its name.
    mvx::plat::make_directory(path("c0"));
    put("c0/keep", "");
    auto r = mvx::testing::run_in_child([&] {
        ct::CurveStore s;
        ct::ZSectionTable table;
        // An empty store is enough, since the two leading records are written even without curves.
        ct::tri(s, table, path("c0"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(path("c0") + ": "), std::string::npos) << r.err;
    // A failed replacement must leave what stood under the name as it was.
    EXPECT_TRUE(has("c0/keep"));
}

// The square runs counter-clockwise, which gives 1. Indexes count from 1, and a first index above
// the last walks the points backwards, which gives -1.
TEST_F(ChainageTest, OrientationOfAPiece) {
    const std::vector<Point> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_EQ(ct::orientation_morceau(1, 3, p), 1.0f);  // three points
    EXPECT_EQ(ct::orientation_morceau(1, 4, p), 1.0f);
    EXPECT_EQ(ct::orientation_morceau(4, 1, p), -1.0f);
    // The cross product is 0 here: going straight on counts as -1, not as a third value.
    EXPECT_EQ(ct::sens_virage({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), -1.0f);  // straight on
    float dxy = 0.0f, d3 = 0.0f;
    // Squares without roots: 3 * 3 + 4 * 4 = 25 in the plane, and 12 * 12 = 144 more in space
    // makes 169.
    ct::distances_carre({0, 0, 0}, {3, 4, 12}, dxy, d3);
    EXPECT_EQ(dxy, 25.0f);
    EXPECT_EQ(d3, 169.0f);
}

TEST_F(ChainageTest, StoreLimitsAreErrorHundred) {
    // 10,001 curves of two points.
    std::vector<Tracked> many(10001, Tracked{{{0, 0, 0}, {1, 0, 0}}, 1, {{0, 0, 0}}});
    // Two points each make 20,002, far below the store's 199,999, so the number of curves is what
    // runs out.
    put("c0", tracked_file(many));
    auto r = mvx::testing::run_in_child([&] {
        ct::CurveStore s;
        ct::lecture(s, path("c0"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure lecture variable debut"), std::string::npos) << r.out;

    // 200,000 points in one curve: the thinning buffer is full first.
    Tracked big{{}, 1, {{0, 0, 0}}};
    // y alternates between 0 and 1, so no point lies on the chord of its neighbours and the
    // thinning at tolerance 0 cannot shrink the curve.
    for (int32_t i = 0; i < 100001; ++i) big.forward.push_back({static_cast<float>(i) * 0.01f, (i % 2) * 1.0f, 0});
    put("c0", tracked_file({big}));
    r = mvx::testing::run_in_child([&] {
        ct::CurveStore s;
        ct::lecture(s, path("c0"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure lecture variable c"), std::string::npos) << r.out << r.err;

    // Two curves of 100,000 points: past the store's 199,999.
    Tracked half{{}, 1, {{0, 0, 0}}};
    // One forward point fewer than above, so that each curve gets through the thinning buffer.
    for (int32_t i = 0; i < 100000; ++i) half.forward.push_back({static_cast<float>(i) * 0.01f, (i % 2) * 1.0f, 0});
    // 2 * 100,000 = 200,000 is one more than the store holds, so it is the second curve that stops
    // the run.
    put("c0", tracked_file({half, half}));
    r = mvx::testing::run_in_child([&] {
        ct::CurveStore s;
        ct::lecture(s, path("c0"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("procedure lecture variable cont"), std::string::npos) << r.out;
}

}  // namespace
