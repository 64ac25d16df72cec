#include "ncpost/points.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

struct Got {
    float x, y, z;
    int32_t feed, new_pass, engagement;
    bool operator==(const Got&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Got& g) {
    return o << "{" << g.x << ", " << g.y << ", " << g.z << ", " << g.feed << ", " << g.new_pass << ", "
             << g.engagement << "}";
}

// Tool path 7's point file in the work zone; feeds 800, 300, 2000 and a
// safety height of 50.
class Points : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        zone = dir / "zone";
        mvx::plat::make_directory(zone);
        env.set("MVXZONE", zone);
        mvx::testing::reset_support();
        pp::load_pptexte();
        auto& t = pp::pptec();
        t.feed23 = 800;
        t.feed24 = 300;
        t.feed25 = 2000;
        t.safety_height = 50;
    }
    void TearDown() override {
        mvx::fio::close(pp::pppoint().unit);
        NcFixture::TearDown();
    }
    void file(const std::vector<std::string>& records, const char* header = "      0.00         0         0     0") {
        std::string r = std::string(header) + "\r\n";
        for (const std::string& l : records) r += l + "\r\n";
        write_file(zone + "/outil7.res", r);
        pp::open_point_file(7);
    }
    // Every point up to the end.
    std::vector<Got> all() {
        std::vector<Got> r;
        for (;;) {
            Got g{};
            int32_t end = 0;
            pp::next_point(g.x, g.y, g.z, g.feed, g.new_pass, g.engagement, end);
            if (end) return r;
            r.push_back(g);
        }
    }
    Got next() {
        Got g{};
        int32_t end = 0;
        pp::next_point(g.x, g.y, g.z, g.feed, g.new_pass, g.engagement, end);
        EXPECT_EQ(end, 0);
        return g;
    }
    std::string zone;
};

TEST_F(Points, AHeaderAloneEndsAtOnce) {
    file({});
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(pp::pppoint().previous[0], pp::kNoPreviousXY);
}

TEST_F(Points, CodesBecomeFeedsAndMarkersFlags) {
    pp::ppmach().event_text_mode = 1;
    pp::ppmach().event_split = 1;
    file({"  -1.000     2.000     3.000 -1001",  // feed 25, first point: engagement
          "  99999.00  99999.00  99999.00  9999",  // pass break
          "     1.000     2.000     3.000 -1003",
          "  99999.00  99999.00  99999.00 99995",  // event texts 1 and 3
          "  99999.00  99999.00  99999.00 99997",
          "     2.000     2.000     3.000 -1002",  // feed 23 to feed 24: engagement
          "     3.000     2.000     3.000 -1006",  // an event code on a position is its feed
          "     4.000     2.000     3.000   450"});
    EXPECT_EQ(next(), (Got{-1, 2, 3, 2000, 0, 1}));
    EXPECT_EQ(next(), (Got{1, 2, 3, 800, 1, 0}));
    EXPECT_EQ(next(), (Got{2, 2, 3, 300, 0, 1}));
    EXPECT_EQ(pp::pppoint().event_pending, (std::array<int32_t, 3>{1, 0, 1}));
    EXPECT_EQ(pp::pppoint().engagement_text, 1);
    EXPECT_EQ(next(), (Got{3, 2, 3, -1006, 0, 0}));
    EXPECT_EQ(pp::pppoint().event_pending, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(next(), (Got{4, 2, 3, 450, 0, 0}));
    EXPECT_EQ(pp::pprun().point_counter, 9);  // the header, then every record
}

TEST_F(Points, SplitEvents) {
    pp::ppmach().event_split = 1;
    // A -1004 before any position is dropped even with the split on; a
    // 9998 there is a split event like any other.
    file({"  99999.00  99999.00  99999.00 -1004", "  99999.00  99999.00  99999.00  9998",
          "     1.000     2.000     3.000   800"});
    EXPECT_EQ(next(), (Got{1, 2, 3, 800, 1, 1}));
    EXPECT_EQ(pp::pppoint().split_pending, 1);
    EXPECT_EQ(pp::pprun().point_counter, 3);

    // With the split off, the event is dropped.
    pp::ppmach().event_split = 0;
    file({"     1.000     2.000     3.000   800", "  99999.00  99999.00  99999.00  9998",
          "     1.000     2.000     3.000   800"});
    EXPECT_EQ(all(), (std::vector<Got>{{1, 2, 3, 800, 0, 1}, {1, 2, 3, 800, 0, 0}}));
}

TEST_F(Points, HeightsAndCorrections) {
    // z 99999 takes the safety height and is not the previous point; a
    // higher z raises the safety height.
    file({"     1.000     2.000  99999.00   800", "     1.000     2.000    60.000   800"});
    EXPECT_EQ(next(), (Got{1, 2, 50, 800, 0, 1}));
    EXPECT_EQ(pp::pppoint().previous[0], pp::kNoPreviousXY);
    EXPECT_EQ(next().z, 60.0f);
    EXPECT_EQ(pp::pptec().safety_height, 60.0f);

    // Z-origin with a corner radius of 3; the factors of #81; the XY order.
    pp::ppmach().z_origin = 1;
    pp::pptec().corner_radius = 3;
    file({"     1.000     2.000    10.000   800"});
    EXPECT_EQ(next().z, 7.0f);
    pp::ppmach().z_origin = 0;
    pp::ppadd().present[81] = 1;
    pp::ppadd().point_factors = {2.0f, 3.0f, 0.5f};
    file({"     1.000     2.000    10.000   800"}, "      0.00         1         0     0");
    EXPECT_EQ(next(), (Got{4, 3, 5, 800, 0, 1}));
}

TEST_F(Points, FiltersAndOption8) {
    // #65 mode 0 drops a close point of the same code; any other mode
    // snaps each close coordinate.
    pp::ppadd().present[65] = 1;
    pp::ppadd().filter_tolerance = 0.01f;
    pp::ppadd().filter_mode = 0;
    file({"     1.000     2.000     3.000   800", "     1.004     2.004     3.000   800",
          "     1.004     2.004     3.000   300"});
    EXPECT_EQ(all(), (std::vector<Got>{{1, 2, 3, 800, 0, 1}, {1.004f, 2.004f, 3, 300, 0, 1}}));
    pp::ppadd().filter_mode = 2;
    file({"     1.000     2.000     3.000   800", "     1.004     2.500     3.000   800"});
    EXPECT_EQ(all(), (std::vector<Got>{{1, 2, 3, 800, 0, 1}, {1, 2.5f, 3, 800, 0, 0}}));

    // Option 8: only a pure descent at -1001 keeps its z.
    pp::ppadd().present[65] = 0;
    pp::infoption().option[7] = 1;
    file({"     1.000     2.000    10.000   800", "     1.000     2.000     5.000 -1001",
          "     1.002     2.000     4.000 -1001"});
    const std::vector<Got> got = all();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].z, 5.0f);
    EXPECT_EQ(got[2].z, 50.0f);
}

TEST_F(Points, FeedModesOf70AndInsertions) {
    pp::ppadd().present[70] = 1;
    pp::ppadd().code1001_feed = 1;
    file({"     1.000     2.000     3.000 -1001", "     1.000     2.000     3.000 -1003",
          "     2.000     2.000     3.000 -1001"});
    EXPECT_EQ(next().feed, 300);  // feed 24 while #70 is 1
    EXPECT_EQ(next().feed, 800);
    EXPECT_EQ(next().feed, 2000);  // #70 cleared by the -1003

    // Parameter 98: a -1003 is an insertion, returned as it is.
    pp::pptec().insertion_group = 1;
    file({"     1.000     2.000     3.000   800", "     9.000     9.000  99999.00 -1003",
          "     1.000     2.000     3.000   800"});
    next();
    EXPECT_EQ(next(), (Got{9, 9, 50, 800, 0, 0}));
    EXPECT_EQ(pp::numbloc().insertion_flag, 1);
    next();
    EXPECT_EQ(pp::numbloc().insertion_flag, 0);
    EXPECT_EQ(pp::pppoint().previous[0], 1.0f);
}

TEST_F(Points, OnlyTheEndOfTheFileEndsThePoints) {
    // Blank lines are passed over; a line that does not read stops the
    // run naming the file and its line.
    file({"     1.000     2.000     3.000   800", "", "   ", "     1.000     2.000     3.000   800"});
    EXPECT_EQ(all().size(), 2u);
    for (const char* bad : {"     1.000     2.000  abc         800", "     1.000     2.000     3.000",
                            "     1.000     2.000     3.000   8.5"}) {
        SCOPED_TRACE(bad);
        file({"     1.000     2.000     3.000   800", "", "     1.000     2.000     3.000   800", bad});
        auto r = run_in_child([&] { all(); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find("Error reading \"" + zone + "/outil7.res\" line 5\nRun stopped."), std::string::npos)
            << r.out;
    }
}

TEST_F(Points, AMissingFileStopsTheRun) {
    auto r = run_in_child([&] { pp::open_point_file(7); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Cannot open file \"" + zone + "/outil7.res\""), std::string::npos) << r.out;
}

}  // namespace
