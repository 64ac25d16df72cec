/*
 * Converts tool path 7 from a temporary work zone and checks what the run produces. The fixture
 * writes the parameter, point and definition files, and tests vary the journal keys and definition
 * lines before starting the run. Most early tests go through run(), which swaps the point writer
 * for one that records its calls, while later ones keep the run's own writer and read the NC
 * files, journal records and list it leaves. Runs expected to stop end their process, so they
 * execute in a child whose exit code and output are checked. Journal and run state are global,
 * hence the resets before each conversion.
 */
#include "ncpost/run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "platform/os.hpp"
#include "support/trterror.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/crenom.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/litran.hpp"
#include "workzone/liunite.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"
#include "workzone/zsecu.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

// One call of the point writer as the run made it.
struct Call {
    float x, y, z;
    int32_t feed, new_pass, engagement, end;
    // Not an argument of the writer: it is the global safety height at the moment of the call, so
    // a change during the run shows up from one call to the next.
    float safety;
    bool operator==(const Call&) const = default;
};
// Lets a failed comparison print the values of both call lists.
std::ostream& operator<<(std::ostream& o, const Call& c) {
    return o << "{" << c.x << ", " << c.y << ", " << c.z << ", " << c.feed << ", " << c.new_pass << ", "
             << c.engagement << ", " << c.end << ", " << c.safety << "}";
}
// Global because the writer is a plain function with no context argument. Calls pile up here until
// a test clears them, so a second run in one test needs a clear() first.
std::vector<Call> calls;
void recorder(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end, int32_t&) {
    calls.push_back({x, y, z, feed, new_pass, engagement, end, pp::pptec().safety_height});
}


// This state outlives a test within the process, so it is dropped both before and after each one;
// otherwise a test could see the journal or zone of the previous directory.
void reset_workzone() {
    mvx::reset_crenom();
    mvx::reset_journal_mem();
    mvx::reset_journal();
    mvx::reset_zoneinfo();
    mvx::reset_liunite();
    mvx::reset_zonedir();
    mvx::reset_reperes();
    mvx::reset_transfrm();
    mvx::reset_basesurf();
    mvx::reset_partbox();
}

// A work zone with tool path 7 (corner radius 3, parameter 18 of 1, feeds
// 800, 300, 2000) and two points; the run's writer records its calls.
class Run : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        zone = dir / "zone";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(dir / "out");
        mvx::plat::make_directory(dir / "home");
        mvx::plat::make_directory(dir / "home/config");
        write_file(dir / "home/config/environ.cfg", "");
        env.set("MVXZONE", zone)
            .set("MVXDATAOUT", dir / "out")
            .set("MVXHOME", dir / "home")
            .set("ENVPATH", dir / "home/config")
            .set("MVXUNITS", "mm");
        mvx::testing::reset_support();
        reset_workzone();
        // Parameter 11 is absent, so the stock thickness counts as 0 in the height sums of the
        // tests below.
        const std::map<int, double> par{{1, 1},   {2, 7},    {3, 3},    {4, 5},   {18, 1},
                                        {23, 800}, {24, 300}, {25, 2000}, {26, 5}};
        write_file(dir / "outil.par", mvx::testing::parameter_file(par));
        write_file(zone + "/outil7.par", mvx::testing::parameter_file(par));
        // The first line yields no point. In the feed column 800 is used as it stands, while -1001
        // comes out as 2000, the feed of parameter 25.
        write_file(zone + "/outil7.res",
                   "      0.00         0         0     0\r\n"
                   "    10.000    20.000     5.000 -1001\r\n"
                   "    15.000    20.000     4.000   800\r\n");
        // Default definition; a test that needs other lines calls definition() again, which
        // replaces this one.
        definition({});
        calls.clear();
    }
    void TearDown() override {
        reset_workzone();
        NcFixture::TearDown();
    }
    // Key K of the journal holds TEXT alone.
    void key(int32_t k, const std::string& text) {
        int32_t position = 0;
        mvx::journal_delete_key(7, position, k);
        // The position is passed by reference and may come back changed, so it is zeroed again
        // before the write.
        position = 0;
        mvx::journal_write_key_f(7, position, k, text.data(), static_cast<int32_t>(text.size()));
        mvx::reset_journal();
    }
    // Resets the state before setting the writer, so that the reset cannot undo the choice.
    // Returns everything in `calls`, including calls left from an earlier run that was not
    // cleared.
    std::vector<Call> run() {
        mvx::reset_journal();
        pp::reset_ncpost_state();
        pp::pprun().writer = recorder;
        pp::machine7_main();
        return calls;
    }
    std::string zone;
};

TEST_F(Run, PointsWithoutStartMoves) {
    // Safety height 3 + 0 + 1 + 0 (part top) + 2; the first point comes
    // back into the material.
    const std::vector<Call> want{{10, 20, 5, 2000, 0, 1, 0, 6}, {15, 20, 4, 800, 0, 0, 0, 6}, {0, 0, 0, 0, 0, 0, 1, 6}};
    EXPECT_EQ(run(), want);
    EXPECT_FALSE(mvx::testing::file_exists(dir / "erreur.tmp"));
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)machine7\t8.87 02/14/00 MOLVEX VERSION");
    EXPECT_EQ(pp::ppfich().set_name.str(), "#######");
}

TEST_F(Run, StartAndFinalMovesByOptionsOneAndFour) {
    // Start and final moves wrap the two points: over the start point at the clearance, over the
    // first point, down to it, then up over the last point and back. The safety height equals the
    // clearance during these moves and 6 at the points themselves. Since z0 is 50, well above the
    // minimum plane of 6, #82 changes nothing in the third case.
    struct Case {
        const char* options;
        bool no_control;  // #82
        float clearance;
    };
    // Minimum plane 0 + (3 + 1 + 2); clearance 0 + 50 + (3 + 2), or z0
    // with option 4, never below the minimum plane unless #82.
    const std::vector<Case> cases{
        {"1", false, 55},
        {"1 0 0 1", false, 50},
        {"1 0 0 1", true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        key(29, "100 200 50");
        key(37, c.options);
        // Written again for each case, so that #82 does not carry over to another one.
        definition({}, c.no_control ? std::vector<std::string>{"#82 1"} : std::vector<std::string>{});
        calls.clear();
        const float h = c.clearance;
        const std::vector<Call> want{
            {100, 200, h, 2000, 0, 0, 0, h},  {10, 20, h, 2000, 0, 1, 0, h},  {10, 20, 5, 2000, 0, 1, 0, 6},
            {15, 20, 4, 800, 0, 0, 0, 6},     {15, 20, h, 2000, 0, 0, 0, h},  {100, 200, h, 2000, 0, 0, 0, h},
            {0, 0, 0, 0, 0, 0, 1, h}};
        EXPECT_EQ(run(), want);
    }
}

// With option 4 the clearance is z0 itself, here 2, which the minimum plane 3 + 1 + 2 = 6 raises
// to 6. With #82 there is no such floor and 2 stands. The journal keys stay in place for the
// second run; only the definition changes.
TEST_F(Run, AStartPointBelowTheMinimumPlaneIsRaisedUnlessNoControl) {
    key(29, "0 0 2");
    key(37, "1 0 0 1");
    EXPECT_EQ(run().front(), (Call{0, 0, 6, 2000, 0, 0, 0, 6}));
    calls.clear();
    definition({}, {"#82 1"});
    EXPECT_EQ(run().front(), (Call{0, 0, 2, 2000, 0, 0, 0, 2}));
}

TEST_F(Run, ZOriginShiftsThePointsAndTheHeights) {
    definition({{14, "1"}});
    const std::vector<Call> want{{10, 20, 2, 2000, 0, 1, 0, 3}, {15, 20, 1, 800, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0, 1, 3}};
    EXPECT_EQ(run(), want);
}

// Option 1 asks for a start move, but key 29 was never written. The run goes on with 9999999 in X
// and Y instead of stopping.
TEST_F(Run, AMissingStartPointGivesTheMarkerValues) {
    key(37, "1");
    const std::vector<Call> got = run();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().x, 9999999.0f);
    EXPECT_EQ(got.front().y, 9999999.0f);
}

// One value that is not a number is enough to stop the run, and the message names the journal and
// the key at fault. Each case spoils one key and leaves the other readable.
TEST_F(Run, JournalKeysThatDoNotReadStopTheRun) {
    struct Case {
        const char* options;
        const char* start;
        const char* message;
    };
    const std::vector<Case> cases{
        {"1 x", "0 0 0", "key 37"},
        {"1", "0 zero 0", "key 29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        key(37, c.options);
        key(29, c.start);
        auto r = run_in_child([&] { run(); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.out.find(std::string("outil7.inf\" ") + c.message), std::string::npos) << r.out;
        EXPECT_TRUE(mvx::testing::file_exists(dir / "erreur.tmp"));
        // Removed so that the next case proves its own run created the file.
        mvx::plat::remove_file(dir / "erreur.tmp");
    }
}

// A tilted axis takes its height from the stored value, and without one the run stops naming the
// .zma file. The corner radius plays no part in the tilted sum, unlike the untilted one.
TEST_F(Run, TiltedAxisSafetyHeightFromKey41OrAStop) {
    pp::pprun().tilted = 1;
    auto r = run_in_child([&] { pp::read_tp_parameters(7); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("outil7.zma\""), std::string::npos) << r.out;

    int32_t found = 0;
    mvx::store_safety_height(7, 40.0f, found);
    mvx::reset_journal();
    pp::pprun().tilted = 1;
    pp::read_tp_parameters(7);
    EXPECT_EQ(pp::pptec().safety_height, 43.0f);  // 1 + 40 + 2
}

TEST_F(Run, APartDatabaseWithoutACountedPointStopsTheRun) {
    // A fresh database: its header and settings, no entity.
    int32_t iret = 0;
    // Opening in this mode creates the database. It is closed and its state reset so that the
    // child opens it afresh from disk.
    mvx::set_base_mode(3);
    mvx::open_basepart(iret);
    mvx::close_basepart();
    mvx::reset_basesurf();
    auto r = run_in_child([&] { pp::machine_part_box(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("basepart.bas\""), std::string::npos) << r.out;
}

TEST_F(Run, FeedsInTheOutputUnit) {
    // Millimetres per minute on a millimetre installation, inches per
    // minute with #41 2.
    definition({}, {"#41 2"});
    run();
    // 800 / 25.4 is 31.496, which rounds down; 2000 / 25.4 is 78.74, which rounds up to 79.
    EXPECT_EQ(pp::pptec().feed23, 31);  // 800 / 25.4, to the nearest
    EXPECT_EQ(pp::pptec().feed25, 79);
}

// The run with its own point writer: a 9998 marker (key 37 option 7 on)
// splits the file partially with line 24 mode 2: its text with the
// partial counter and the NC set counter, which wraps from the last value
// of posoutil.res to the first plus 1, the tool line again, every axis
// written again.
TEST_F(Run, PartialSplitsByEventInsideTheFile) {
    key(37, "0 0 0 0 0 0 1");
    definition({{24, " 2(PART ~U SET ~C)"}, {28, "0 0"}});
    // First value 5, last value 7: the first split prints set 07, the next wraps to 5 + 1 and
    // prints 06.
    write_file(dir / "posoutil.res", "5 7\r\n");
    std::string pts = "      0.00         0         0     0\r\n";
    for (int i = 0; i < 6; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\r\n", double(i), 0.0, 4.0, 800);
        pts += line;
        // A marker follows points 1, 3 and 5. The last one has no point after it and so gives no
        // split: three markers, two PART texts.
        if (i % 2 == 1) pts += "  99999.00  99999.00  99999.00  9998\r\n";
    }
    write_file(zone + "/outil7.res", pts);
    mvx::reset_journal();
    pp::reset_ncpost_state();
    pp::machine7_main();
    // Blanks of the split text are dropped and block numbers continue across the split. Y0.000
    // comes back after each split although Y never changes, because every axis is written again.
    const std::vector<std::string> want{
        "%",           "N10T5M6",          "N20G1X0.000Y0.000Z6.000F2000", "N30Z4.000",  "N40G1X1.000F800",
        "N50G1Z6.000F2000", "N60(PART02SET07)", "N70T5M6", "N80G1X2.000Y0.000Z6.000F2000", "N90Z4.000",
        "N100G1X3.000F800", "N110G1Z6.000F2000", "N120(PART03SET06)", "N130T5M6", "N140G1X4.000Y0.000Z6.000F2000",
        "N150Z4.000",  "N160G1X5.000F800", "N170G1Z6.000F2000", "M30"};
    EXPECT_EQ(pp::testing::crlf_lines(read_file(dir / "out/0701.blc")), want);
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), dir / "out/0701.blc\r\n");
}

// The texts of key K in the journal, in order.
std::vector<std::string> key_texts(int32_t k) {
    std::vector<std::string> r;
    int32_t position = 0;
    for (;;) {
        mvx::fchar<240> text;
        mvx::journal_read_key_f(7, position, k, text);
        if (position <= 0) break;
        r.push_back(text.str());
    }
    mvx::reset_journal();
    return r;
}

// A 9998 marker splits the program with line 24 mode 1, only when option 7
// of key 37 lets line 24 on.
TEST_F(Run, SplitEventsNeedOption7) {
    write_file(zone + "/outil7.res",
               "      0.00         0         0     0\r\n"
               "    10.000    20.000     5.000   800\r\n"
               "  99999.00  99999.00  99999.00  9998\r\n"
               "    15.000    20.000     5.000   800\r\n");
    definition({{24, " 1"}, {28, "0 0"}});
    // The two option texts differ only in their seventh figure. With it on, the marker between the
    // points gives two files; with it off, the same marker is passed over and one file results.
    for (const auto& [options, files] : {std::pair{"0 0 0 0 0 0 1", 2}, std::pair{"0 0 0 0 0 0 0", 1}}) {
        SCOPED_TRACE(options);
        // The two files of the first case would otherwise be counted in the second.
        for (const std::string& f : mvx::testing::list_names(dir / "out")) mvx::plat::remove_file(dir / "out/" + f);
        key(37, options);
        mvx::reset_journal();
        pp::reset_ncpost_state();
        pp::machine7_main();
        EXPECT_EQ(static_cast<int>(mvx::testing::list_names(dir / "out").size()), files);
        EXPECT_EQ(static_cast<int>(key_texts(36).size()), files);
    }
}

TEST_F(Run, EachFileLeavesItsRecordsAndTheNextRunReplacesThem) {
    // A split by block number: two files.
    definition({{7, "1 40 0"}, {28, "0 0"}});
    // The second pass must leave two records under each key, not four, which shows that a run
    // removes those of the run before.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        mvx::reset_journal();
        pp::reset_ncpost_state();
        pp::machine7_main();
        const std::vector<std::string> paths = key_texts(36);
        EXPECT_EQ(paths, (std::vector<std::string>{dir / "out/0701.blc", dir / "out/0702.blc"}));
        const std::vector<std::string> stats = key_texts(30);
        ASSERT_EQ(stats.size(), 2u);
        EXPECT_EQ(stats[0].substr(0, 15), "0701.blc 0 0.00");
        // The record ends with the output directory; the 5 is the length of "/out/" after the
        // temporary path.
        EXPECT_EQ(stats[0].substr(stats[0].size() - dir.path().size() - 5), dir / "out/");
        EXPECT_EQ(key_texts(33), (std::vector<std::string>(2, "      0.00      0.00      0.00")));
        EXPECT_EQ(key_texts(34).size(), 2u);
    }
}

TEST_F(Run, AJournalThatCannotBeWrittenStopsTheRun) {
    // A directory under the journal's name makes each write to it fail. Key 30 is the first record
    // written, so the message names it, and no program stays in the output directory.
    mvx::plat::make_directory(zone + "/outil7.inf");
    auto r = run_in_child([&] {
        pp::reset_ncpost_state();
        pp::machine7_main();
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error writing \"" + zone + "/outil7.inf\" key 30\nRun stopped."), std::string::npos) << r.out;
    EXPECT_TRUE(mvx::testing::file_exists(dir / "erreur.tmp"));
    EXPECT_TRUE(mvx::testing::list_names(dir / "out").empty());
}

// A program that cannot be put in place (its rename fails) leaves no
// record naming it, nor one of the run before, nor a line in the list.
TEST_F(Run, AProgramThatCannotBePutInPlaceLeavesNoRecord) {
    definition({{28, "0 0"}});
    pp::reset_ncpost_state();
    // A first run that succeeds leaves a program, its records and its list line, so the checks
    // below also show that the failed run clears these.
    pp::machine7_main();
    ASSERT_EQ(key_texts(36), std::vector<std::string>{dir / "out/0701.blc"});
    auto r = run_in_child([&] {
        // Declared inside the child, so the injected rename failure is confined to the run under
        // test.
        mvx::testing::ScopedFileFaults faults;
        faults.fail(mvx::plat::FileOp::Rename, 1, EIO);
        mvx::reset_journal();
        pp::reset_ncpost_state();
        pp::machine7_main();
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error writing \"" + (dir / "out/0701.blc") + "\"\nRun stopped."), std::string::npos) << r.out;
    for (int32_t k : {30, 36, 33, 34}) EXPECT_EQ(key_texts(k), std::vector<std::string>{}) << k;
    EXPECT_TRUE(mvx::testing::list_names(dir / "out").empty());
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), "");
}

}  // namespace
