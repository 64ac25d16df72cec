#include "ncpost/ncfiles.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "ncpost/ncblock.hpp"
#include "ncpost/runvalues.hpp"
#include "ncpost/wrtpnt.hpp"
#include "platform/os.hpp"
#include "workzone/journal.hpp"
#include "workzone/repenv.hpp"
#include "workzone/reperes.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;
using Lines = std::vector<std::string>;

struct Point {
    float x, y, z;
    int32_t feed;
};

using mvx::ncpost::testing::RecordedJournal;

// A work zone, an output directory and the post-processor's records after
// a definition is read; the run's steps are the test's to call.
class NcFiles : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        mvx::journal_set_image(&journal);
        zone = dir / "zone";
        out = dir / "out";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(out);
        mvx::testing::EmptyInstallation(dir.path()).point(env).set("MVXZONE", zone).set("MVXDATAOUT", out);
        mvx::testing::reset_support();
        pp::load_pptexte();
    }
    void TearDown() override {
        mvx::journal_set_image(nullptr);
        NcFixture::TearDown();
    }

    // The definition with CHANGED lines, read; a tool path 7 with tool 5.
    void load(const std::map<int, std::string>& changed = {}, const std::vector<std::string>& extra = {}) {
        pp::reset_ncpost_state();
        pp::load_pptexte();
        definition(changed, extra);
        pp::limach();
        // The statistics comments have tests of their own.
        pp::ppmach().statistics_comments = 0;
        auto& t = pp::pptec();
        t.tool_path = 7;
        t.tool_number = 5;
        t.corner_radius = 3;
        t.tool_radius = 5;
        t.feed23 = 800;
        t.feed24 = 300;
        t.feed25 = 2000;
        t.approach = 2;
        t.safety_height = 50;
        pp::program_name(mvx::ctext("PART"), 1);
        pp::output_directory();
        pp::tp_number_text(t.tool_path);
    }

    // The steps of a run around its points: the list and the counter are
    // read before, the last file closed and the counter saved after.
    void run(const std::vector<Point>& points) {
        pp::open_nc_list();
        pp::read_counter_range();
        int32_t& block = pp::numbloc().block;
        for (const Point& p : points) pp::wrtpnt(p.x, p.y, p.z, p.feed, 0, 0, 0, block);
        pp::wrtpnt(0, 0, 0, 0, 0, 0, 1, block);
        pp::write_counter();
        mvx::fio::close(pp::kNcListUnit);
    }

    Lines nc(const std::string& name = "PART0701.blc") { return pp::testing::crlf_lines(read_file(out + "/" + name)); }

    std::string zone, out;
    RecordedJournal journal;
};

const std::vector<Point> kTwoPoints{{10, 20, 5, 800}, {15, 20, 5, 800}};

const Lines kIsoHeader{
    "%",
    "(             text 53  1 )",
    "(     SET-A )",
    "(   text 74       7   text 76  5.0000 )",
    "(                     text 81  3.0000 )",
    "(   text 72  0.0000   text 73       1 )",
    "(   text 54  0.0000   text 55  0.0000 )",
    "(   XMINI=     0.00   XMAXI=     0.00 )",
    "(   YMINI=     0.00   YMAXI=     0.00 )",
    "(   ZMINI=     0.00   ZMAXI=    50.00 )",
    "(  TOOL AXIS : )",
    "(  DX=  0.00000 )",
    "(  DY=  0.00000 )",
    "(  DZ=  1.00000 )",
    "(69 )",
};

// The whole run on the plain ISO definition: a program of plain G-code
// ('%' lines, comments in parentheses, N words, G1, F, the tool change and
// M30), its entry in ncfile.lis and the counter in the zone.
TEST_F(NcFiles, ShortestIsoRun) {
    load();
    pp::ppfich().set_name = mvx::fchar<40>("SET-A");
    run(kTwoPoints);
    Lines expected = kIsoHeader;
    // The first point of a feed-23 cut: down to 2 above it with feed 25,
    // the plunge with feed 24, then the cut.
    for (const char* l : {"N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "N30Z7.000", "N40G1Z5.000F300",
                          "N50G1X15.000F800", "N60G1Z50.000F2000", "M30"})
        expected.push_back(l);
    EXPECT_EQ(nc(), expected);
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), out + "/PART0701.blc\r\n");
    EXPECT_EQ(read_file(zone + "/posoutil.res"), " 1\r\n");
    EXPECT_FALSE(file_exists(dir / "posoutil.res"));
    // Nothing but the program is left in the output directory.
    EXPECT_EQ(list_names(out), Lines{"PART0701.blc"});
    EXPECT_EQ(list_names(zone), (Lines{"ncfile.lis", "posoutil.res"}));
}

TEST_F(NcFiles, ShortestAptRun) {
    load({{1, "APT"}, {2, " 1FINI"}, {4, " 1LOADTL/"}, {8, "0"}});
    pp::ppfich().set_name = mvx::fchar<40>("SET-A");
    run(kTwoPoints);
    const Lines expected{
        "PPRINT     NC SET = PART0701.blc",
        "PPRINT  TOOL AXIS =  XAX=  0.00000  YAX=  0.00000  ZAX=  1.00000",
        "CUTTER/ 10.0000,  3.0000,  2.0000,  3.0000,  0.0000,$",
        "         0.0000, 50.0000",
        "PPRINT  PART SURFACE THICKNESS =    0.00000",
        "PPRINT  MAXIMUM SCALLOP HEIGHT =    0.00000",
        "text 169",
        "PPRINT              text 53  1",
        "PPRINT      SET-A",
        "PPRINT    text 74       7   text 76  5.0000",
        "PPRINT                      text 81  3.0000",
        "PPRINT    text 72  0.0000   text 73       1",
        "PPRINT    text 54  0.0000   text 55  0.0000",
        "PPRINT    XMINI=     0.00   XMAXI=     0.00",
        "PPRINT    YMINI=     0.00   YMAXI=     0.00",
        "PPRINT    ZMINI=     0.00   ZMAXI=    50.00",
        "LOADTL/5",
        "FEDRAT/2000",
        "GOTO/10.000,20.000,50.000",
        "GOTO/10.000,20.000,7.000",
        "FEDRAT/300",
        "GOTO/10.000,20.000,5.000",
        "FEDRAT/800",
        "GOTO/15.000,20.000,5.000",
        "FEDRAT/2000",
        "GOTO/15.000,20.000,50.000",
        "FINI",
    };
    EXPECT_EQ(nc(), expected);
}

struct NameCase {
    const char* name;
    int32_t tool_path;
    int32_t file_number;
    std::function<void()> set;
    std::string expected;  // under the output directory
};

TEST_F(NcFiles, NamesTable) {
    const NameCase cases[] = {
        {"main number 7", 7, 1, [] {}, "PART0701.blc"},
        {"main number 42", 42, 1, [] {}, "PART4201.blc"},
        {"three digits", 7, 1, [] { pp::ppadd().present[49] = 1; }, "PART00701.blc"},
        {"three digits, 42", 42, 1, [] { pp::ppadd().present[49] = 1; }, "PART04201.blc"},
        {"sub number", 30007, 1, [] {}, "PART07S301.blc"},
        {"separators A B", 20012, 1, [] { pp::ppadd().tp_separators = {'A', 'B'}; }, "PART12A2B01.blc"},
        {"prefix", 7, 1, [] { pp::ppadd().file_prefix = mvx::fchar<5>("NC_"); }, "NC_PART0701.blc"},
        {"extension with variables", 7, 2, [] { pp::ppmach().extension = mvx::fchar<20>(".~B~S"); }, "PART0702.502"},
        {"counter 100", 7, 100, [] {}, "PART07100.blc"},
        {"#44, first file", 7, 1, [] { pp::ppadd().present[44] = 1; }, "PART07.blc"},
        {"#44, second file", 7, 2, [] { pp::ppadd().present[44] = 1; }, "PART0702.blc"},
        {"#44, third file", 7, 3, [] { pp::ppadd().present[44] = 1; }, "PART0703.blc"},
        {"blanks go from the name", 7, 1, [] { pp::program_name(mvx::ctext("A LONG PROJECT"), 1); },
         "ALONGPROJECT0701.blc"},
        // The project name and the variables' values come from data: they
        // name no directory.
        {"project name with '/'", 7, 1, [] { pp::program_name(mvx::ctext("../x"), 1); }, ".._x0701.blc"},
        {"project name with '\\'", 7, 1, [] { pp::program_name(mvx::ctext("a\\b"), 1); }, "a_b0701.blc"},
        {"value with '/'", 7, 1,
         [] {
             pp::program_name(mvx::ctext("../../etc"), 1);
             pp::ppmach().extension = mvx::fchar<20>(".~P");
         },
         ".._.._etc0701..._.._etc"},
        // The machinist's own texts may name a subfolder.
        {"prefix naming a subfolder", 7, 1, [] { pp::ppadd().file_prefix = mvx::fchar<5>("nc/"); }, "nc/PART0701.blc"},
        {"prefix with '\\'", 7, 1, [] { pp::ppadd().file_prefix = mvx::fchar<5>("nc\\"); }, "nc/PART0701.blc"},
    };
    for (const NameCase& k : cases) {
        load();
        k.set();
        EXPECT_EQ(pp::nc_file_path(k.tool_path, k.file_number), out + "/" + k.expected) << k.name;
    }
}

TEST_F(NcFiles, OutputDirectoryAsExpanded) {
    load();
    EXPECT_EQ(pp::ppfich().output_directory, out + "/");

    // Unset: the working directory, and ncfile.lis lists bare names.
    env.unset("MVXDATAOUT");
    mvx::testing::reset_support();
    load();
    EXPECT_EQ(pp::ppfich().output_directory, "");
    run(kTwoPoints);
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), "PART0701.blc\r\n");
    EXPECT_TRUE(file_exists(dir / "PART0701.blc"));

    // A directory with a blank keeps it: only the name loses its blanks.
    const std::string spaced = dir / "nc out";
    mvx::plat::make_directory(spaced);
    env.set("MVXDATAOUT", spaced);
    mvx::testing::reset_support();
    load();
    pp::program_name(mvx::ctext("A B"), 1);
    EXPECT_EQ(pp::ppfich().output_directory, spaced + "/");
    run(kTwoPoints);
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), spaced + "/0A0701.blc\r\n");
    EXPECT_TRUE(file_exists(spaced + "/0A0701.blc"));
}

TEST_F(NcFiles, MissingSubfolderIsAnOpenError) {
    load();
    pp::ppadd().file_prefix = mvx::fchar<5>("nc/");
    pp::open_nc_list();
    auto r = run_in_child([] {
        int32_t n = 0;
        pp::open_nc_file(7, n);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "text 48 " + out + "/nc/PART0701.blc\nCannot open file \"" + out +
                         "/nc/PART0701.blc\"\nRun stopped.\nStop - Program terminated.\n");
    mvx::plat::make_directory(out + "/nc");
    load();
    pp::ppadd().file_prefix = mvx::fchar<5>("nc/");
    run(kTwoPoints);
    EXPECT_EQ(list_names(out + "/nc"), Lines{"PART0701.blc"});
}

TEST_F(NcFiles, EarlierRunsFilesAreDeleted) {
    // The output directory holds a '$' that a second expansion would
    // replace: the files are found and deleted under their own names.
    const std::string odd = dir / "a$Q";
    mvx::plat::make_directory(odd);
    mvx::plat::make_directory(dir / "aother");
    env.set("Q", "other");
    load();
    pp::ppfich().output_directory = odd + "/";
    write_file(dir / "aother/PART0701.blc", "not this run's");
    // An extension of 22 columns once its variable is replaced, all of it
    // part of the name.
    pp::ppmach().extension = mvx::fchar<20>(".abcdefghijklmnopq~P");
    const std::string ext = ".abcdefghijklmnopqPART";
    for (const char* n : {"01", "02", "03", "20"}) write_file(odd + "/PART07" + n + ext, "old");
    write_file(odd + "/PART0801" + ext, "other tool path");
    write_file(odd + "/PART0704" + ext + "x", "another name");
    pp::delete_old_nc_files(7);
    EXPECT_EQ(list_names(odd), (Lines{"PART0704" + ext + "x", "PART0720" + ext, "PART0801" + ext}));
    EXPECT_EQ(list_names(dir / "aother"), Lines{"PART0701.blc"});

    // A second run deletes what the first one left.
    write_file(odd + "/PART0702" + ext, "left by the first run");
    run(kTwoPoints);
    EXPECT_EQ(list_names(odd), (Lines{"PART0701" + ext, "PART0704" + ext + "x", "PART0720" + ext, "PART0801" + ext}));
}

struct CounterCase {
    const char* name;
    const char* file;  // nullptr: no posoutil.res
    int32_t first, last, counter;
};

TEST_F(NcFiles, CounterRange) {
    const CounterCase cases[] = {
        {"5 7", "5 7\r\n", 5, 7, 6},
        {"5 5", "5 5\r\n", 5, 5, 5},
        {"none", nullptr, 0, 99999, 1},
        {"empty", "", 0, 99999, 1},
        {"one word", "  12", 12, 99999, 13},
    };
    for (const CounterCase& k : cases) {
        load();
        mvx::plat::remove_file(dir / "posoutil.res");
        if (k.file) write_file(dir / "posoutil.res", k.file);
        pp::read_counter_range();
        EXPECT_EQ(pp::numbloc().set_first, k.first) << k.name;
        EXPECT_EQ(pp::numbloc().set_last, k.last) << k.name;
        run(kTwoPoints);
        EXPECT_EQ(pp::numbloc().set_counter, k.counter) << k.name;
        EXPECT_EQ(read_file(zone + "/posoutil.res"), " " + std::to_string(k.counter) + "\r\n") << k.name;
        // Read from the working directory, never written there.
        EXPECT_EQ(file_exists(dir / "posoutil.res"), k.file != nullptr) << k.name;
    }

    write_file(dir / "posoutil.res", "5 x7\r\n");
    load();
    auto r = run_in_child([] { pp::read_counter_range(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error reading \"posoutil.res\" line 1\nRun stopped.\nStop - Program terminated.\n");
}

// The lines of one NC file opened at the point (10, 20) and closed again.
Lines one_file(NcFiles* t) {
    pp::open_nc_list();
    int32_t& block = pp::numbloc().block;
    pp::pprun().current_point = {10, 20, 5};
    pp::ovfich(block, 10, 20);
    pp::fmfich(block, 1);
    mvx::fio::close(pp::kNcListUnit);
    (void)t;
    return pp::testing::crlf_lines(read_file(pp::ppfich().file_path));
}

TEST_F(NcFiles, IsoHeaderWithNomPosInfAndNoToolRadius) {
    load();
    pp::pptec().tool_radius = 0;
    write_file(zone + "/outil7.nom", "NOM LINE 1\r\nNOM LINE 2\r\nNOM LINE 3\r\n");
    write_file(zone + "/outil7.mul", "");
    write_file(dir / "pos.inf", "TOOL ~B\r\nPOS 2");
    const Lines expected{
        "%",
        "(             text 53  1 )",
        "( )",
        "(   text 74       7   text 76  3.0000 )",
        "(   text 72  0.0000   text 73       1 )",
        "(   text 54  0.0000   text 55  0.0000 )",
        "(NOM LINE 1 )",
        "(NOM LINE 2 )",
        "(  TOOL AXIS : )",
        "(  DX=  0.00000 )",
        "(  DY=  0.00000 )",
        "(  DZ=  1.00000 )",
        "(69 )",
        "(TOOL 5 )",
        "(POS 2 )",
        "N10T5M6",
        "N20G1X10.000Y20.000Z50.000F2000",
        "M30",
    };
    EXPECT_EQ(one_file(this), expected);

    // Without header information but with #59, pos.inf alone; without
    // both, nothing.
    load({}, {"#59"});
    EXPECT_EQ(one_file(this), (Lines{"%", "(TOOL 5 )", "(POS 2 )", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000",
                                     "M30"}));
    load({{28, "0 0"}});
    EXPECT_EQ(one_file(this),
              (Lines{"%", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "M30"}));
}

TEST_F(NcFiles, VericutHeader) {
    // Extra lines of line 4 follow it: two labels with their limits.
    load({{1, "VERICUT"}, {2, " 1FINI"}, {4, " 3LOADTL/\r\nTOOLA 10\r\nTOOLB 100"}, {8, "0"}, {28, "0 0"}});
    pp::pptec().tool_number = 10;
    EXPECT_EQ(one_file(this), (Lines{
                                  "CUTTER/ 10.0000,  3.0000,  2.0000,  3.0000,  0.0000,  0.0000, 50.0000",
                                  "TOOLA10",
                                  "FEDRAT/2000",
                                  "FROM/10.000,20.000,50.000",
                                  "FINI",
                              }));
    for (const auto& [tool, label] : std::vector<std::pair<int32_t, std::string>>{
             {5, "LOADTL/"}, {9, "LOADTL/"}, {10, "TOOLA"}, {99, "TOOLA"}, {250, "TOOLB"}, {99999, "TOOLB"}})
        EXPECT_EQ(pp::tool_label(tool), label) << tool;
}

struct FirstPointCase {
    const char* line21;
    const char* block;
};

TEST_F(NcFiles, FirstPointModesAndTheOrderOfTheFileStart) {
    const std::vector<std::string> options{
        "#51 A51", "#52 1", "G 52", "#53 A53", "#54 1 1", "G 54", "#62 1 1", "G 62", "#77 1 2 1", "G 77",
    };
    const FirstPointCase cases[] = {
        {"0", "N60G1X10.000Y20.000Z50.000F2000"},
        {"1", "N60G1Z50.000F2000"},
        {"2", "N60G1X10.000Y20.000F2000"},
    };
    for (const FirstPointCase& k : cases) {
        load({{15, "1 2\r\nG 15"}, {21, k.line21}, {23, "1 0\r\nG 23"}, {28, "0 0"}}, options);
        const Lines lines = one_file(this);
        const Lines expected{"%", "G 62", "G 23", "N10G 15", "N20T5M6", "N30G77", "N40A51", "N50G52", k.block, "N70A53",
                             "G 54"};
        ASSERT_GE(lines.size(), expected.size()) << k.line21;
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected) << k.line21;
    }

    // The first-file lines go to the first file of the run only.
    load({{23, "1 0\r\nG 23"}, {28, "0 0"}});
    int32_t& block = pp::numbloc().block;
    pp::open_nc_list();
    pp::ovfich(block, 10, 20);
    pp::fmfich(block, 0);
    const std::string first = pp::ppfich().file_path;
    pp::ovfich(block, 10, 20);
    pp::fmfich(block, 1);
    mvx::fio::close(pp::kNcListUnit);
    EXPECT_EQ(pp::testing::crlf_lines(read_file(first))[1], "G 23");
    EXPECT_EQ(nc("PART0702.blc"), (Lines{"%", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "M30"}));
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), out + "/PART0701.blc\r\n" + out + "/PART0702.blc\r\n");
}

// One NC file with a cutting move below the safety height.
Lines file_with_a_cut(int32_t end) {
    pp::open_nc_list();
    int32_t& block = pp::numbloc().block;
    pp::pprun().current_point = {10, 20, 5};
    pp::ovfich(block, 10, 20);
    pp::write_block(block, 10, 20, 5, 800);
    pp::fmfich(block, end);
    mvx::fio::close(pp::kNcListUnit);
    return pp::testing::crlf_lines(read_file(pp::ppfich().file_path));
}

TEST_F(NcFiles, FileEndInOrder) {
    load({{2, " 2M30\r\n%"}, {11, " 1M05"}, {28, "0 0"}}, {"#56 1 1", "G 56", "#61"});
    EXPECT_EQ(file_with_a_cut(1), (Lines{"%", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "N30G1Z5.000F800",
                                         "N40G1Z50.000F2000", "G56", "N50M05", "N60M30", "N70%"}));

    // With start moves the final moves have retracted at the end of the
    // run, not at a split.
    load({{28, "0 0"}});
    pp::infoption().option[0] = 1;
    EXPECT_EQ(file_with_a_cut(1), (Lines{"%", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "N30G1Z5.000F800", "M30"}));
    load({{28, "0 0"}});
    pp::infoption().option[0] = 1;
    EXPECT_EQ(file_with_a_cut(0), (Lines{"%", "N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "N30G1Z5.000F800",
                                         "N40G1Z50.000F2000", "M30"}));
}

// The statistics of a file at its close: on the console, as comments with
// the statistics switch, in the journal (keys 30, 36, 33, 34, one set per
// file); the first block adds nothing.
TEST_F(NcFiles, StatisticsAndJournalRecords) {
    struct Case {
        const char* name;
        int32_t unit_code;
        std::vector<Point> points;
        std::string console;
        std::string record30;
    };
    const std::vector<Case> cases{
        {"feed moves",
         1,
         kTwoPoints,
         "text 49      95.0 text 102 /        0.1 text 52\n"
         " text 50       0.0 text 102 /        0.0 text 52\n"
         "  xmini =    10.000   xmaxi =    15.000\n"
         "  ymini =    20.000   ymaxi =    20.000\n"
         "  zmini =     5.000   zmaxi =    50.000\n",
         "0 0.000000 0.000000 1.000000 10.000 20.000 5.000 15.000 20.000 50.000 95.0 0.057 0.0 0.000"},
        // A feed of 0 adds its length and no time.
        {"a feed of 0",
         1,
         {{10, 20, 5, 800}, {15, 20, 5, 0}},
         "text 49      95.0 text 102 /        0.1 text 52\n"
         " text 50       0.0 text 102 /        0.0 text 52\n"
         "  xmini =    10.000   xmaxi =    15.000\n"
         "  ymini =    20.000   ymaxi =    20.000\n"
         "  zmini =     5.000   zmaxi =    50.000\n",
         "0 0.000000 0.000000 1.000000 10.000 20.000 5.000 15.000 20.000 50.000 95.0 0.051 0.0 0.000"},
        {"rapid moves in inches",
         2,
         {{10, 20, 60, 20000}, {15, 20, 60, 20000}},
         // The retract at the close is a feed move of 10.
         "text 49      10.0 text 103 /        0.0 text 52\n"
         " text 50      15.0 text 103 /        0.0 text 52\n"
         "  xmini =    10.000   xmaxi =    15.000\n"
         "  ymini =    20.000   ymaxi =    20.000\n"
         "  zmini =    50.000   zmaxi =    60.000\n",
         "0 0.000000 0.000000 1.000000 10.000 20.000 50.000 15.000 20.000 60.000 10.0 0.005 15.0 0.001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        pp::ppmach().statistics_comments = 1;
        pp::pprun().unit_code = c.unit_code;
        journal.records.clear();
        auto r = run_in_child([&] { run(c.points); });
        EXPECT_EQ(r.exit_code, 0);
        const size_t at = r.out.find("text 49");
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(at, c.console.size()), c.console);
        run(c.points);
        const Lines nc_lines = nc();
        ASSERT_GE(nc_lines.size(), 5u);
        const std::string unit = c.unit_code == 1 ? "text 102" : "text 103";
        EXPECT_EQ(nc_lines[nc_lines.size() - 5].substr(0, 9), "( text 49");
        EXPECT_EQ(nc_lines[nc_lines.size() - 4].substr(0, 16), "(               ");
        ASSERT_EQ(journal.records.size(), 4u);
        EXPECT_EQ(journal.records[0], (std::pair<int32_t, std::string>{30, "PART0701.blc " + c.record30 + " " + out + "/"}));
        EXPECT_EQ(journal.records[1], (std::pair<int32_t, std::string>{36, out + "/PART0701.blc"}));
        EXPECT_EQ(journal.records[2], (std::pair<int32_t, std::string>{33, "      0.00      0.00      0.00          "}));
        EXPECT_EQ(journal.records[3], (std::pair<int32_t, std::string>{34, "0.00  0.00  0.00                        "}));
    }
}

// The labels of the statistics lines are right-justified in the width of
// the longer one plus a column, on the console and in the comments.
TEST_F(NcFiles, StatisticsLabelsAreRightJustified) {
    std::string cat;
    for (int k = 1; k <= 170; ++k)
        cat += (k == 49 ? std::string("Feed") : k == 50 ? std::string("Rapid moves") : pp::testing::catalogue_line(k)) +
               "\r\n";
    write_file(dir / "textg.fr", cat);
    mvx::testing::reset_support();
    load();
    pp::ppmach().statistics_comments = 1;
    journal.records.clear();
    auto r = run_in_child([&] { run(kTwoPoints); });
    EXPECT_EQ(r.exit_code, 0);
    const std::string console = "        Feed      95.0 text 102 /        0.1 text 52\n"
                                " Rapid moves       0.0 text 102 /        0.0 text 52\n";
    EXPECT_NE(r.out.find("\n" + console), std::string::npos) << r.out;
    run(kTwoPoints);
    const Lines nc_lines = nc();
    ASSERT_GE(nc_lines.size(), 5u);
    EXPECT_EQ(Lines(nc_lines.end() - 5, nc_lines.end() - 1),
              (Lines{"(        Feed      95.0 text 102 )", "(                   0.1 text 52 )",
                     "( Rapid moves       0.0 text 102 )", "(                   0.0 text 52 )"}));
}

// Without an output directory the files go to the working directory:
// record 30 ends with the statistics and record 36 is the bare name, both
// without a trailing blank.
TEST_F(NcFiles, RecordsThirtyAndThirtySixEndWithoutBlanks) {
    env.unset("MVXDATAOUT");
    mvx::testing::reset_support();
    load();
    ASSERT_EQ(pp::ppfich().output_directory, "");
    journal.records.clear();
    run(kTwoPoints);
    ASSERT_EQ(journal.records.size(), 4u);
    EXPECT_EQ(journal.records[0],
              (std::pair<int32_t, std::string>{
                  30, "PART0701.blc 0 0.000000 0.000000 1.000000 10.000 20.000 5.000 15.000 20.000 50.000 95.0 0.057 "
                      "0.0 0.000"}));
    EXPECT_EQ(journal.records[1], (std::pair<int32_t, std::string>{36, "PART0701.blc"}));
}

const std::string kStop = "Run stopped.\nStop - Program terminated.\n";

// A failed write, close or rename of an NC file stops the run naming it;
// nothing is left under its name or a fresh one.
TEST_F(NcFiles, NcFileFaultsLeaveNothing) {
    const std::string path = out + "/PART0701.blc";
    for (mvx::plat::FileOp op : {mvx::plat::FileOp::Write, mvx::plat::FileOp::Close, mvx::plat::FileOp::Rename}) {
        load();
        auto r = run_in_child([op] {
            mvx::testing::ScopedFileFaults faults;
            pp::open_nc_list();
            int32_t& block = pp::numbloc().block;
            pp::pprun().current_point = {10, 20, 5};
            pp::ovfich(block, 10, 20);
            if (op == mvx::plat::FileOp::Write) faults.fail(op, 1, ENOSPC);
            pp::write_block(block, 10, 20, 5, 800);
            if (op != mvx::plat::FileOp::Write) faults.fail(op, 1, EIO);
            pp::fmfich(block, 1);
        });
        EXPECT_EQ(r.exit_code, 1) << static_cast<int>(op);
        // A close or rename fails after the statistics went to the console.
        const std::string tail = "Error writing \"" + path + "\"\n" + kStop;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "text 48 " + path + "\n") << static_cast<int>(op);
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << static_cast<int>(op);
        if (op == mvx::plat::FileOp::Write) {
            EXPECT_EQ(r.out, "text 48 " + path + "\n" + tail);
        }
        EXPECT_EQ(list_names(out), Lines{}) << static_cast<int>(op);
    }
}

TEST_F(NcFiles, APositionOutOfRangeLeavesNoProgram) {
    load();
    pp::pprun().point_source = zone + "/outil7.res";
    pp::pprun().point_line = 3;
    auto r = run_in_child([this] { run({{10, 20, 5, 800}, {30001, 20, 5, 800}}); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "text 48 " + out + "/PART0701.blc\nError reading \"" + zone + "/outil7.res\" line 3\n" + kStop);
    EXPECT_EQ(list_names(out), Lines{});
    EXPECT_EQ(list_names(zone), Lines{"ncfile.lis"});
}

// The counter file keeps what it held when the new one cannot be written.
TEST_F(NcFiles, CounterFileFaultsKeepTheOldFile) {
    const std::string path = zone + "/posoutil.res";
    for (mvx::plat::FileOp op : {mvx::plat::FileOp::Write, mvx::plat::FileOp::Close, mvx::plat::FileOp::Rename}) {
        load();
        write_file(path, " 4\r\n");
        auto r = run_in_child([op] {
            mvx::testing::ScopedFileFaults faults;
            faults.fail(op, 1, ENOSPC);
            pp::write_counter();
        });
        EXPECT_EQ(r.exit_code, 1) << static_cast<int>(op);
        EXPECT_EQ(r.out, "Error writing \"" + path + "\"\n" + kStop) << static_cast<int>(op);
        EXPECT_EQ(read_file(path), " 4\r\n");
        EXPECT_EQ(list_names(zone), Lines{"posoutil.res"}) << static_cast<int>(op);
    }
}

// A program is listed once it is in place; a list that cannot take its
// line takes it back: the run stops naming the list and leaves no program.
TEST_F(NcFiles, FailedListWriteStopsTheRun) {
    load();
    pp::open_nc_list();
    auto r = run_in_child([this] {
        int32_t& block = pp::numbloc().block;
        pp::pprun().current_point = {10, 20, 5};
        pp::ovfich(block, 10, 20);
        pp::write_block(block, 15, 20, 5, 800);
        // The list only reads from now on.
        mvx::fio::OpenSpec spec;
        spec.file = zone + "/ncfile.lis";
        spec.status = mvx::fio::Status::Old;
        spec.action = mvx::fio::Action::Read;
        if (mvx::fio::open(pp::kNcListUnit, spec) != mvx::fio::kOk) std::_Exit(3);
        pp::fmfich(block, 1);
    });
    EXPECT_EQ(r.exit_code, 1);
    const std::string tail = "Error writing \"" + zone + "/ncfile.lis\"\n" + kStop;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "text 48 " + out + "/PART0701.blc\n");
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(list_names(out), Lines{});
    EXPECT_EQ(read_file(zone + "/ncfile.lis"), "");
    mvx::fio::close(pp::kNcListUnit);

    // A list that cannot be opened names itself.
    mvx::plat::remove_file(zone + "/ncfile.lis");
    ASSERT_TRUE(mvx::plat::remove_directory(zone));
    r = run_in_child([] { pp::open_nc_list(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Cannot open file \"ncfile.lis\"\n" + kStop);
}

TEST_F(NcFiles, HeadAnglesFromAngleCal) {
    load();
    write_file(dir / "angle.cal", "10 0 20\r\n5 5 5\r\n");
    pp::head_angles();
    EXPECT_EQ(pp::pprun().head_angles, (std::array<float, 3>{10, 0, 20}));

    write_file(dir / "angle.cal", "10 0\r\n");
    auto r = run_in_child([] { pp::head_angles(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error reading \"" + (dir / "angle.cal") + "\" line 1\n" + kStop);

    // Without the file, the axis (0, 0, 1) gives no angles to solve.
    mvx::plat::remove_file(dir / "angle.cal");
    pp::ppadd().head_type = 0;
    pp::pprun().head_angles = {1, 2, 3};
    pp::head_angles();
    EXPECT_EQ(pp::pprun().head_angles, (std::array<float, 3>{0, 2, 0}));
}

TEST_F(NcFiles, AxisToAcAngles) {
    const float h = 0.5f;
    struct Case {
        float x, y, a, c;
    } cases[] = {
        {0, 0, 0, 0}, {h, 0, 30, 90}, {-h, 0, 30, -90}, {0, h, -30, 0}, {0, -h, 30, 0}, {h, h, -45, -45},
        {0, 0.00005f, 0, 0},  // too close to the Z axis
        {1, 1, -90, -90},     // the sine is at most 1
    };
    for (const Case& k : cases) {
        float a = 99, c = 99;
        pp::axis_to_ac_angles(k.x, k.y, a, c);
        EXPECT_NEAR(a, k.a, 1e-4) << k.x << " " << k.y;
        EXPECT_NEAR(c, k.c, 1e-4) << k.x << " " << k.y;
    }
}

// Frame 4 tilted by 30 degrees about Y: the header shows the tool axis and
// the head angles solved for it.
TEST_F(NcFiles, TiltedAxisInTheHeader) {
    load({{31, "1"}}, {"#67 0 -90 90 0"});
    const std::string rows =
        "0.8660254 0 0.5 0\r\n0 1 0 0\r\n-0.5 0 0.8660254 0\r\n0 0 0 1\r\n"
        "0.8660254 0 -0.5 0\r\n0 1 0 0\r\n0.5 0 0.8660254 0\r\n0 0 0 1\r\n";
    write_file(zone + "/tilt.mul", "1\r\n" + rows);
    write_file(zone + "/flat.mul", "1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n");
    ASSERT_EQ(mvx::repenv_define(3, (zone + "/flat.mul").c_str()), 0);
    ASSERT_EQ(mvx::repenv_define(4, (zone + "/tilt.mul").c_str()), 0);
    const Lines lines = one_file(this);
    auto r = run_in_child([] { pp::print_tool_axis(); });
    EXPECT_EQ(r.out, "  TOOL AXIS :  DX= -0.50000  DY=  0.00000  DZ=  0.86603\n");
    mvx::reset_reperes();
    const Lines tail(lines.begin() + 10, lines.begin() + 15);
    EXPECT_EQ(tail, (Lines{"(  TOOL AXIS : )", "(  DX= -0.50000 )", "(  DY=  0.00000 )", "(  DZ=  0.86603 )",
                           "( A  -30.00   C   90.00 )"}));
}

TEST_F(NcFiles, IsoToolLineAndCounterEcho) {
    load({{4, " 0"}, {28, "0 0"}});
    EXPECT_EQ(one_file(this)[1], "N10M6");
    load({{10, " 0"}, {28, "0 0"}});
    EXPECT_EQ(one_file(this)[1], "N10G1X10.000Y20.000Z50.000F2000");

    // A definition that uses the counter has it echoed at each file.
    load({{10, " 1M6 (~C)"}, {28, "0 0"}});
    pp::read_counter_range();
    pp::open_nc_list();
    auto r = run_in_child([] {
        int32_t n = 0;
        pp::open_nc_file(7, n);
    });
    EXPECT_EQ(r.out, "text 48 " + out + "/PART0701.blc\n   ~c=01\n");
    mvx::fio::close(pp::kNcListUnit);
}

}  // namespace
