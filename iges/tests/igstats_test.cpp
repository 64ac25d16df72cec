// The counts after a conversion and the statistics of options 4 and 5.
#include "iges/igstats.hpp"

#include <gtest/gtest.h>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igpass;
using mvx::igrun;
using mvx::igstats;
using mvx::testing::run_in_child;

namespace {

// The statistics live in one shared object, so it is emptied on both sides of each test and no
// test sees another's counts.
class IgStats : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        mvx::reset_igstats();
    }
    void TearDown() override {
        mvx::reset_igstats();
        IgesFixture::TearDown();
    }
    // The console lines of BODY.
    static std::string out_of(const std::function<void()>& body) { return run_in_child(body).out; }
};

// The asterisks appear when the two counts differ, and 0 of 0 is no difference. A count too wide
// for its five columns is printed in full and widens the line, as 123456 does.
TEST_F(IgStats, CountLines) {
    struct Case {
        int32_t converted, found;
        const char* line;
    } cases[] = {
        {3, 3, "    Label    3 /    3\n"},
        {2, 3, "    Label    2 /    3 ***\n"},
        {0, 0, "    Label    0 /    0\n"},
        {12345, 123456, "    Label12345 /123456 ***\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(out_of([&] { mvx::ig_print_count_line("Label", c.converted, c.found); }), c.line);
    // A batch run prints none.
    igrun().run_mode = mvx::kIgBatch;
    EXPECT_EQ(out_of([] { mvx::ig_print_count_line("Label", 1, 2); }), "");
}

// The same counts are printed under different options to show which lines each one brings. Found
// and converted are parallel arrays: the first pair, 2 and 1, becomes the line "1 / 2 ***".
TEST_F(IgStats, TheCountsOfAConversion) {
    auto& ps = igpass();
    ps.found = {2, 0, 4, 1};
    ps.converted = {1, 0, 4, 1};
    ps.orphans = 2;
    ps.errors = 1;
    // Labels as wide as the longest of texts 98 to 100; text 193 cut to it.
    const std::string surfaces = "    Text 98     1 /    2 ***\n"
                                 "    Text 99     0 /    0\n";
    const std::string all = surfaces + "    Text 100    4 /    4\n"
                                       "    Text 193    1 /    1\n";
    // Orphans count as found but never converted, so the first number is 0. The line belongs to
    // options 1 and 5 and is left out in orphan mode.
    const std::string orphans = "    Orphan surfaces    0 /    2 ***\n";
    // Printed only when there are errors and the report file is open, whatever the option; under
    // option 4 it is the whole output.
    const std::string pointer = " *** Text 97 mvxigspt.dat.\n\n";
    struct Case {
        int32_t option;
        bool orphan_mode, report_open;
        std::string out;
    } cases[] = {
        {5, false, true, all + orphans + "\n" + pointer},
        {5, true, true, all + "\n" + pointer},
        {5, false, false, all + orphans + "\n"},
        {1, false, true, surfaces + orphans + "\n" + pointer},
        {2, true, true, "    Text 100    4 /    4\n\n" + pointer},
        {3, true, true, "    Text 193    1 /    1\n\n" + pointer},
        {4, false, true, pointer},
    };
    for (const Case& c : cases) {
        igrun().option = c.option;
        igrun().orphan = c.orphan_mode;
        EXPECT_EQ(out_of([&] { mvx::ig_print_counts(c.report_open); }), c.out) << c.option;
    }
    // Every entity converted: no marks, no pointer.
    ps.found = ps.converted;
    ps.orphans = 0;
    ps.errors = 0;
    igrun().option = 2;
    EXPECT_EQ(out_of([] { mvx::ig_print_counts(true); }), "    Text 100    4 /    4\n\n");
    // An error is set again here, so the empty output comes from the batch mode and not from there
    // being nothing to tell.
    igrun().run_mode = mvx::kIgBatch;
    ps.errors = 1;
    EXPECT_EQ(out_of([] { mvx::ig_print_counts(true); }), "");
}

// The nine entities have the odd numbers 1 to 17. The three lines of type 110 make its row 2 0 0 1
// 3: entries 1 and 3 are independent, 7 is dependent both ways.
IgesBuilder mixed() {
    IgesBuilder b;
    b.entities.push_back(Entity(110, "110,0.,0.,0.,1.,1.,1.;").at_level(5));              // 1
    b.entities.push_back(Entity(110, "110,0.,0.,0.,1.,1.,1.;").at_level(3));              // 3
    b.entities.push_back(Entity(126, "126;", "00010000").at_level(5));                    // 5 physically dependent
    b.entities.push_back(Entity(110, "110,0.,0.,0.,1.,1.,1.;", "00030000").at_level(3));  // 7 both
    b.entities.push_back(Entity(116, "116,0.,0.,0.;", "00040000").at_level(3));           // 9 switch 4
    b.entities.push_back(Entity(406, "406,2,7,8;"));                                       // 11 other type
    b.entities.push_back(Entity(0, "0;").at_level(5));                                     // 13 no type
    b.entities.push_back(Entity(601, "601;").at_level(5));                                 // 15 beyond 600
    b.entities.push_back(Entity(124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;"));         // 17 level 0
    return b;
}

// An entity can be counted in one place and not in another. D9 has a switch value outside the four
// columns, so it is reported and adds only to the total of 116. D13 and D15 have no usable type
// and are missing even from level 5 of the table, while the 406 is listed apart without a level.
TEST_F(IgStats, StatisticsByTypeSwitchAndLevel) {
    ASSERT_TRUE(open(mixed().build()));
    // lstats gathers the counts and ig_print_statistics prints them, so both must run in the same
    // child.
    const std::string out = out_of([] {
        mvx::lstats();
        mvx::ig_print_statistics();
    });
    EXPECT_EQ(out,
              "*** DE rec 9: SES= 4\n"
              "lstats - Unknown type: 0 at D rec= 13\n"
              "lstats - Unknown type: 601 at D rec= 15\n"
              "\n"
              "Text 93\n"
              "-------\n"
              "                                             --Dependant---\n"
              "                                    Indep    Phys Logc  P+L  Total\n" +
                  std::string(" 110 ") + std::string(mvx::ig_type_name(110).view()) + "    2       0    0    1      3\n" +
                  " 116 " + std::string(mvx::ig_type_name(116).view()) + "    0       0    0    0      1\n" +
                  " 124 " + std::string(mvx::ig_type_name(124).view()) + "    1       0    0    0      1\n" +
                  " 126 " + std::string(mvx::ig_type_name(126).view()) + "    0       1    0    0      1\n" +
                  "\n"
                  "Text 94\n"
                  "-------\n"
                  "         406           1\n"
                  "\n"
                  "Level | 110 116 124 126\n"
                  "-----------------------\n"
                  "    0 |   .   .   1   .\n"
                  "    3 |   2   1   .   .\n"
                  "    5 |   1   .   .   1\n"
                  "\n");
    // Only the levels of a list: in the type counts and in the table.
    igrun().levels[0] = 3;
    // This child starts from empty counts, as those of the first child ended with it. Of the lines
    // only 3 and 7 are on level 3, which gives 1 independent, 1 both ways, 2 in total; the 126 is
    // on level 5 and its row disappears.
    const std::string listed = out_of([] {
        mvx::lstats();
        mvx::ig_print_statistics();
    });
    EXPECT_NE(listed.find(" 110 " + std::string(mvx::ig_type_name(110).view()) + "    1       0    0    1      2\n"),
              std::string::npos)
        << listed;
    EXPECT_EQ(listed.find(" 126 "), std::string::npos) << listed;
    // The table counts every entity of a level shown.
    EXPECT_NE(listed.find("Level | 110 116\n---------------\n    3 |   2   1\n\n"), std::string::npos) << listed;
}

TEST_F(IgStats, TheLevelTableHoldsThreeHundredLevels) {
    IgesBuilder b;
    // One level more than the table holds, each used by a single point.
    for (int level = 1; level <= 301; ++level) b.entities.push_back(Entity(116, "116,0.,0.,0.;").at_level(level));
    ASSERT_TRUE(open(b.build()));
    igrun().extended = true;
    // The entity of level 301 is number 2 * 300 + 1 = 601. It finds no free slot and is reported,
    // yet the total of its type still reaches 301, because the type counts do not depend on the
    // level table.
    const auto r = run_in_child([] {
        mvx::lstats();
        const auto& st = igstats();
        // Row 16 belongs to type 116 and column 4 is the total. The numbers are printed inside the
        // child because its statistics cannot be read from here.
        std::printf("used=%d total=%d last=%d\n", st.levels_used, st.by_switch[16][4], st.slots[299].level);
    });
    EXPECT_EQ(r.out, "E 116 D 601 lev= 301\nused=300 total=301 last=300\n");
}

TEST_F(IgStats, SortingAndTheUncalledRoutines) {
    // The header entry: written for option 1 only.
    for (int32_t option : {2, 1}) {
        igrun().option = option;
        igrun().input_name = "in.igs";
        igrun().output_name = "out.mvx";
        // A status other than 0 beforehand shows that the open really sets it.
        int32_t status = 1;
        mvx::ig_open_whole(40, dir / "out.mvx", status);
        ASSERT_EQ(status, 0);
        mvx::ig_start_output(40);
        mvx::ig_write_header_record();
        // The file is committed for option 2 as well, and then it is empty: the option holds back
        // the record, not the file.
        mvx::ig_commit_whole(40);
        const std::string header = "    2     2 200    0.00 * (Header info)\r\n"
                                   "     1 (Input file format, 1=IGES)\r\n"
                                   "     2 (Number of lines following)\r\n"
                                   " Text 87 V2.105\r\n"
                                   " in.igs --> out.mvx\r\n";
        EXPECT_EQ(mvx::testing::read_file(dir / "out.mvx"), option == 1 ? header : "") << option;
    }

    int32_t v[] = {5, -1, 3, 3, 0, 9};
    // A count of 5 leaves the last element, 9, outside the sort. Equal values are kept, so both 3s
    // remain.
    mvx::ig_sort_integers(v, 5);
    EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{-1, 0, 3, 3, 5, 9}));
}

}  // namespace
