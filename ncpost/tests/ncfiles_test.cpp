#include "ncpost/ncfiles.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "ncpost/ncblock.hpp"
#include "ncpost/runvalues.hpp"
#include "ncpost/wrtpnt.hpp"
#include "platform/os.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;
using Lines = std::vector<std::string>;

Lines split_lines(const std::string& s) {
    Lines r;
    size_t i = 0;
    while (i < s.size()) {
        size_t e = s.find("\r\n", i);
        if (e == std::string::npos) e = s.size();
        r.push_back(s.substr(i, e - i));
        i = e + 2;
    }
    return r;
}

struct Point {
    float x, y, z;
    int32_t feed;
};

// A work zone, an output directory and the post-processor's records after
// a definition is read; the run's steps are the test's to call.
class NcFiles : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        zone = dir / "zone";
        out = dir / "out";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(out);
        env.set("MVXZONE", zone).set("MVXDATAOUT", out);
        mvx::testing::reset_support();
        pp::load_pptexte();
    }

    // The definition with CHANGED lines, read; a tool path 7 with tool 5.
    void load(const std::map<int, std::string>& changed = {}, const std::vector<std::string>& extra = {}) {
        pp::reset_ncpost_state();
        pp::load_pptexte();
        definition(changed, extra);
        pp::limach();
        auto& t = pp::pptec();
        t.tool_path = 7;
        t.tool_number = 5;
        t.corner_radius = 3;
        t.tool_radius = 5;
        t.feed23 = 800;
        t.feed24 = 300;
        t.feed25 = 2000;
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

    Lines nc(const std::string& name = "PART0701.blc") { return split_lines(read_file(out + "/" + name)); }

    std::string zone, out;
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
    for (const char* l : {"N10T5M6", "N20G1X10.000Y20.000Z50.000F2000", "N30G1Z5.000F800", "N40X15.000",
                          "N50G1Z50.000F2000", "M30"})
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
        "FEDRAT/800",
        "GOTO/10.000,20.000,5.000",
        "GOTO/15.000,20.000,5.000",
        "FEDRAT/2000",
        "GOTO/15.000,20.000,50.000",
        "FINI",
    };
    EXPECT_EQ(nc(), expected);
}

}  // namespace
